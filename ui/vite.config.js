import { defineConfig } from 'vite';

// No React plugin: the JSX transform of the bundler is enough for this page (no fast refresh needed).
export default defineConfig({
  oxc: { jsx: { runtime: 'automatic', importSource: 'react' } },
  build: { outDir: 'dist', emptyOutDir: true },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.{js,jsx}'],
    setupFiles: ['tests/unit/setup.js'],
    // Waits run on each test's own clock (tests/unit/setup.js); this bound on the machine's
    // clock is only for a test that hangs, however busy the machine.
    testTimeout: 120_000,
  },
});
