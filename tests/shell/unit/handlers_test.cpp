#include "shell/handlers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel::shell {
namespace {

// A window that records every operation and can be told to fail some.
struct FakeApp {
    std::vector<std::string> calls;
    bool has_window = true;
    bool fail_show = false;
    bool visible = true;
    std::vector<int> exits;

    WindowOps ops() {
        auto record = [this](std::string what, bool ok) {
            return [this, what, ok] {
                calls.push_back(what);
                return ok;
            };
        };
        return {record("show", !fail_show), record("hide", true), record("unminimize", true), record("focus", true),
                record("visible", visible)};
    }

    ShellApp app() {
        return {[this](std::string_view label) -> std::optional<WindowOps> {
                    calls.push_back("find " + std::string(label));
                    if (!has_window) return std::nullopt;
                    return ops();
                },
                [this](int code) { exits.push_back(code); }};
    }
};

using Calls = std::vector<std::string>;
const Calls kShown = {"find main", "show", "unminimize", "focus"};

TEST(ShowMainWindow, ShowsThenUnminimisesThenFocusesEvenWhenAStepFails) {
    FakeApp fake;
    fake.fail_show = true;
    show_main_window(fake.app());
    EXPECT_EQ(fake.calls, kShown);
}

TEST(ShowMainWindow, DoesNothingWithoutTheWindow) {
    FakeApp fake;
    fake.has_window = false;
    show_main_window(fake.app());
    EXPECT_EQ(fake.calls, Calls{"find main"});
}

TEST(TrayMenu, EachItemIdDoesItsAction) {
    struct Case {
        std::string id;
        Calls calls;
        std::vector<int> exits;
    };
    const std::vector<Case> cases = {
        {"show", kShown, {}},
        {"hide", {"find main", "hide"}, {}},
        {"quit", {}, {0}},
        // Ids match exactly: other spellings and unknown ids do nothing.
        {"Show", {}, {}},
        {"quit ", {}, {}},
        {"", {}, {}},
        {"about", {}, {}},
    };
    for (const auto& c : cases) {
        FakeApp fake;
        handle_tray_menu(fake.app(), c.id);
        EXPECT_EQ(fake.calls, c.calls) << c.id;
        EXPECT_EQ(fake.exits, c.exits) << c.id;
    }
}

TEST(TrayMenu, HideWithoutTheWindowDoesNothing) {
    FakeApp fake;
    fake.has_window = false;
    handle_tray_menu(fake.app(), "hide");
    EXPECT_EQ(fake.calls, Calls{"find main"});
}

TEST(TrayClick, OnlyTheReleasedLeftClickShowsTheWindow) {
    struct Case {
        TrayEvent event;
        bool shows;
    };
    using K = TrayEventKind;
    using B = MouseButton;
    using S = ButtonState;
    const std::vector<Case> cases = {
        {{K::click, B::left, S::released}, true},   {{K::click, B::left, S::pressed}, false},
        {{K::click, B::right, S::released}, false}, {{K::click, B::right, S::pressed}, false},
        {{K::click, B::middle, S::released}, false}, {{K::double_click, B::left, S::released}, false},
        {{K::enter}, false},                          {{K::move}, false},
        {{K::leave}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        FakeApp fake;
        handle_tray_click(fake.app(), cases[i].event);
        EXPECT_EQ(fake.calls, cases[i].shows ? kShown : Calls{}) << "case " << i;
        EXPECT_TRUE(fake.exits.empty());
    }
}

TEST(Relaunch, OnLinuxBringsTheWindowBackAndOnMacosOnlyFocusesAShownOne) {
    struct Case {
        Os os;
        bool has_window, visible;
        Calls calls;
    };
    const std::vector<Case> cases = {
        // Without a tray a relaunch is the way back to a hidden window.
        {Os::linux, true, false, kShown},
        {Os::linux, true, true, kShown},
        {Os::linux, false, false, {"find main"}},
        // A hidden window stays hidden; a shown one comes forward.
        {Os::macos, true, false, {"find main", "visible"}},
        {Os::macos, true, true, {"find main", "visible", "focus"}},
        {Os::macos, false, false, {"find main"}},
    };
    for (const auto& c : cases) {
        FakeApp fake;
        fake.has_window = c.has_window;
        fake.visible = c.visible;
        handle_relaunch(fake.app(), os_profile(c.os));
        EXPECT_EQ(fake.calls, c.calls) << os_profile(c.os).name << " visible " << c.visible;
        EXPECT_TRUE(fake.exits.empty());
    }
}

TEST(HideOnClose, PreventsTheCloseAndHidesEvenWhenHidingFails) {
    FakeApp fake;
    WindowOps ops = fake.ops();
    ops.hide = [&] {
        fake.calls.push_back("hide");
        return false;
    };
    WindowEvent close{WindowEventKind::close_requested};
    hide_on_close(ops, close);
    EXPECT_TRUE(close.close_prevented);
    EXPECT_EQ(fake.calls, Calls{"hide"});

    WindowEvent other{WindowEventKind::other};
    hide_on_close(ops, other);
    EXPECT_FALSE(other.close_prevented);
    EXPECT_EQ(fake.calls, Calls{"hide"});
}

}  // namespace
}  // namespace orvel::shell
