import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  AMBIENT_STEP_MS, ambientAnimations, ambientTicks, startAmbientMotion, uncompositedTicks,
} from '../../src/ambient.js';

// A document whose clock and animations the test sets.
function fakeDocument(animations) {
  return { hidden: false, timeline: { currentTime: 1000 }, getAnimations: () => animations };
}
const animation = (animationName, playState) => ({ animationName, playState, currentTime: null });

describe('startAmbientMotion', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('steps each paused ambient animation on from when it first showed, and leaves the others alone', () => {
    const flow = animation('gradient-shift', 'paused');
    const brand = animation('orvelworks-flow', 'paused');
    const shimmer = animation('shimmer', 'paused');
    const fill = animation('gradient-shift', 'running');
    const doc = fakeDocument([flow, brand, shimmer, fill]);
    const stop = startAmbientMotion(doc, AMBIENT_STEP_MS);
    expect(flow.currentTime).toBe(0);

    doc.timeline.currentTime = 1000 + AMBIENT_STEP_MS;
    vi.advanceTimersByTime(AMBIENT_STEP_MS);
    expect([flow.currentTime, brand.currentTime]).toEqual([AMBIENT_STEP_MS, AMBIENT_STEP_MS]);

    // One that shows later starts from its own beginning.
    const button = animation('gradient-shift', 'paused');
    doc.getAnimations = () => [flow, brand, shimmer, fill, button];
    doc.timeline.currentTime = 1000 + 2 * AMBIENT_STEP_MS;
    vi.advanceTimersByTime(AMBIENT_STEP_MS);
    expect([flow.currentTime, button.currentTime]).toEqual([2 * AMBIENT_STEP_MS, 0]);
    expect([shimmer.currentTime, fill.currentTime]).toEqual([null, null]);

    // Nothing moves while the page is hidden, or once stopped.
    doc.hidden = true;
    doc.timeline.currentTime += AMBIENT_STEP_MS;
    vi.advanceTimersByTime(AMBIENT_STEP_MS);
    expect(flow.currentTime).toBe(2 * AMBIENT_STEP_MS);
    doc.hidden = false;
    stop();
    doc.timeline.currentTime += AMBIENT_STEP_MS;
    vi.advanceTimersByTime(10 * AMBIENT_STEP_MS);
    expect(flow.currentTime).toBe(2 * AMBIENT_STEP_MS);
  });

  it('advances the glows on a slower beat than the flows, each from its own start', () => {
    const every = ambientTicks.get('float1');
    expect(every).toBeGreaterThan(1);
    expect(ambientTicks.get('float2')).toBe(every);
    expect(ambientTicks.get('orvelworks-flow')).toBe(1);
    const glow = animation('float1', 'paused');
    const brand = animation('orvelworks-flow', 'paused');
    const doc = fakeDocument([glow, brand]);
    const stop = startAmbientMotion(doc, AMBIENT_STEP_MS);
    const seen = [];
    for (let tick = 1; tick <= 2 * every; tick += 1) {
      doc.timeline.currentTime = 1000 + tick * AMBIENT_STEP_MS;
      vi.advanceTimersByTime(AMBIENT_STEP_MS);
      seen.push([glow.currentTime, brand.currentTime]);
    }
    stop();
    // The brand word moves on every tick; the glow holds still between its beats.
    expect(seen.map(([, b]) => b)).toEqual(seen.map((_, i) => (i + 1) * AMBIENT_STEP_MS));
    expect(seen.map(([g]) => g)).toEqual(
      seen.map((_, i) => Math.floor((i + 1) / every) * every * AMBIENT_STEP_MS),
    );
  });

  it.each([
    ['composited', [], ambientTicks.get('float1')],
    ['drawn without the compositor', ['no-compositing'], uncompositedTicks.get('float1')],
  ])('steps the glows on their beat when %s, the flows on every tick', (_, classes, every) => {
    const glow = animation('float2', 'paused');
    const brand = animation('orvelworks-flow', 'paused');
    const doc = fakeDocument([glow, brand]);
    doc.documentElement = { classList: { contains: (name) => classes.includes(name) } };
    const stop = startAmbientMotion(doc, AMBIENT_STEP_MS);
    const glowSteps = [];
    for (let tick = 1; tick <= 30; tick += 1) {
      const before = glow.currentTime;
      doc.timeline.currentTime = 1000 + tick * AMBIENT_STEP_MS;
      vi.advanceTimersByTime(AMBIENT_STEP_MS);
      if (glow.currentTime !== before) glowSteps.push(tick);
      expect(brand.currentTime).toBe(tick * AMBIENT_STEP_MS);
    }
    stop();
    expect(glowSteps).toEqual(Array.from({ length: Math.floor(30 / every) }, (__, i) => (i + 1) * every));
    // Within a few seconds the glows still move.
    expect(every * AMBIENT_STEP_MS).toBeLessThanOrEqual(2500);
  });

  it('moves nothing out of view: an ambient step waits, and a never-ending animation pauses until it is back', () => {
    const element = (top) => ({ box: { top, bottom: top + 20, left: 10, right: 110 }, getBoundingClientRect() { return this.box; } });
    const brandWord = element(10);
    const liveTag = element(300);
    const brand = { ...animation('orvelworks-flow', 'paused'), effect: { target: brandWord } };
    const pulse = {
      animationName: 'livePulse', playState: 'running', effect: { target: liveTag, getTiming: () => ({ iterations: Infinity }) },
      pause() { this.playState = 'paused'; }, play() { this.playState = 'running'; },
    };
    const fadeIn = { ...pulse, animationName: 'fadeIn', effect: { target: liveTag, getTiming: () => ({ iterations: 1 }) } };
    const doc = { ...fakeDocument([brand, pulse, fadeIn]), defaultView: { innerWidth: 760, innerHeight: 200 } };
    const stop = startAmbientMotion(doc, AMBIENT_STEP_MS);
    const tick = () => {
      doc.timeline.currentTime += AMBIENT_STEP_MS;
      vi.advanceTimersByTime(AMBIENT_STEP_MS);
    };
    // The live tag starts below the fold; the brand word in view.
    expect([pulse.playState, fadeIn.playState]).toEqual(['paused', 'running']);
    tick();
    expect(brand.currentTime).toBe(AMBIENT_STEP_MS);
    // Scrolled down: the brand word leaves the view, the live tag comes in.
    brandWord.box = { ...brandWord.box, top: -100, bottom: -80 };
    liveTag.box = { ...liveTag.box, top: 100, bottom: 120 };
    tick();
    tick();
    expect(brand.currentTime).toBe(AMBIENT_STEP_MS);
    expect(pulse.playState).toBe('running');
    // Back at the top, the brand word catches up with the time that passed.
    brandWord.box = { ...brandWord.box, top: 10, bottom: 30 };
    tick();
    expect(brand.currentTime).toBe(4 * AMBIENT_STEP_MS);
    stop();
  });

  // An element at `box` on a 760 by 200 view, and a document holding a paused flow and a running pulse on it.
  function onePlace(box) {
    const target = { box, getBoundingClientRect() { return this.box; } };
    const flow = { ...animation('gradient-shift', 'paused'), effect: { target } };
    const calls = [];
    const pulse = {
      animationName: 'livePulse', playState: 'running', effect: { target, getTiming: () => ({ iterations: Infinity }) },
      pause() { calls.push('pause'); this.playState = 'paused'; },
      play() { calls.push('play'); this.playState = 'running'; },
    };
    const doc = { ...fakeDocument([flow, pulse]), defaultView: { innerWidth: 760, innerHeight: 200 } };
    const tick = () => {
      doc.timeline.currentTime += AMBIENT_STEP_MS;
      vi.advanceTimersByTime(AMBIENT_STEP_MS);
    };
    return { target, flow, pulse, calls, doc, tick };
  }

  it('keeps a never-ending animation held out of view paused over many steps, and resumes it once back', () => {
    const { target, pulse, calls, doc, tick } = onePlace({ top: 400, bottom: 420, left: 10, right: 110 });
    const stop = startAmbientMotion(doc, AMBIENT_STEP_MS);
    const states = [];
    for (let i = 0; i < 6; i += 1) {
      tick();
      states.push(pulse.playState);
    }
    expect(states).toEqual(Array(6).fill('paused'));
    expect(calls).toEqual(['pause']);
    target.box = { ...target.box, top: 100, bottom: 120 };
    tick();
    tick();
    expect([pulse.playState, calls]).toEqual(['running', ['pause', 'play']]);
    stop();
  });

  it.each([
    ['partly above the top', true, { top: -15, bottom: 5, left: 10, right: 110 }],
    ['partly below the bottom', true, { top: 190, bottom: 210, left: 10, right: 110 }],
    ['partly left of the view', true, { top: 50, bottom: 70, left: -100, right: 1 }],
    ['partly right of the view', true, { top: 50, bottom: 70, left: 759, right: 860 }],
    ['just above the top', false, { top: -20, bottom: 0, left: 10, right: 110 }],
    ['just below the bottom', false, { top: 200, bottom: 220, left: 10, right: 110 }],
    ['just left of the view', false, { top: 50, bottom: 70, left: -100, right: 0 }],
    ['just right of the view', false, { top: 50, bottom: 70, left: 760, right: 860 }],
  ])('an element %s moves: %s', (_, moves, box) => {
    const { flow, pulse, doc, tick } = onePlace(box);
    const stop = startAmbientMotion(doc, AMBIENT_STEP_MS);
    tick();
    tick();
    stop();
    expect([flow.currentTime, pulse.playState]).toEqual(moves ? [2 * AMBIENT_STEP_MS, 'running'] : [0, 'paused']);
  });

  it('does nothing where the document offers no animations', () => {
    expect(() => startAmbientMotion({})()).not.toThrow();
  });
});

describe('the stylesheet', () => {
  const css = readFileSync(join(import.meta.dirname, '../../src/styles.css'), 'utf8');
  const uses = [...css.matchAll(/animation:\s*([\w-]+)[^;]*;/g)].map((m) => [m[1], m[0]]);

  it('declares the ambient animations paused, since they are advanced by script', () => {
    for (const name of ambientAnimations) {
      const declared = uses.filter(([n]) => n === name).map(([, d]) => d);
      expect(declared.length, name).toBeGreaterThan(0);
      expect(declared.some((d) => d.includes('paused')), `${name}: ${declared}`).toBe(true);
    }
  });
});
