import { afterEach, beforeEach, vi } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// Every test runs on its own clock, so no wait depends on how fast the machine is: the page's
// timers (the lookup pause) fire only as the test advances that clock. Testing Library's waits
// advance a fake clock themselves, 50 ms a round, but only one they take for Jest's; this
// hands them Vitest's under that name.
globalThis.jest = { advanceTimersByTime: (ms) => vi.advanceTimersByTime(ms) };
// Counted on the test's clock, not the machine's: a wait gives up only when this much page
// time has passed without the outcome, far beyond any pause the page takes.
configure({ asyncUtilTimeout: 10_000 });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  window.localStorage.clear();
});
