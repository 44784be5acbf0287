#include <gtest/gtest.h>

#include "shell/rendering.hpp"

namespace orvel::shell {
namespace {

// GL_RENDERER strings as drivers report them.
TEST(SoftwareRenderer, CpuRasterizersDrawUncompositedAndGpusComposited) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE (LLVM 19.1.7, 128 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"Apple Software Renderer", true},
        // A GPU driver built with LLVM names LLVM, not llvmpipe.
        {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3070/PCIe/SSE2", false},
        {"virgl (AMD Radeon RX 6800)", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"Apple M1", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
        EXPECT_EQ(drawing_for(std::string(c.renderer)), c.software ? Drawing::uncomposited : Drawing::composited)
            << c.renderer;
    }
}

TEST(SoftwareRenderer, WithoutAnyGlContextTheViewDrawsUncomposited) {
    EXPECT_EQ(drawing_for(std::nullopt), Drawing::uncomposited);
}

}  // namespace
}  // namespace orvel::shell
