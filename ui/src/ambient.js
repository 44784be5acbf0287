// The page's ambient motion (the drifting glows, the flowing brand and button gradients) is too
// slow for an eye to tell one display frame from the next, yet while a CSS animation runs the
// web view repaints at display rate, which costs whole cores where it renders in software. So
// the stylesheet declares these animations paused, and they are advanced here a few times a
// second instead: the same keyframes at the same pace, in steps too small to see.
//
// The web view redraws only what a step changed. A flow changes one small box; a glow changes
// every pixel under every glass card, so each glow step re-blurs the whole window. The glows,
// the slowest of all (a few pixels a second across a soft disc), are therefore stepped less
// often than the flows.
export const AMBIENT_STEP_MS = 250;
// How many steps of AMBIENT_STEP_MS lie between two advances of each ambient animation.
export const ambientTicks = new Map([
  ['float1', 4],
  ['float2', 4],
  ['orvelworks-flow', 1],
  ['gradient-shift', 1],
]);
export const ambientAnimations = new Set(ambientTicks.keys());

// Advances every paused ambient animation of `doc` to the time since it first showed, each on
// its own beat of ticks. Returns the function that stops the motion.
export function startAmbientMotion(doc = document, stepMs = AMBIENT_STEP_MS) {
  if (typeof doc.getAnimations !== 'function') return () => {};
  const since = new WeakMap();
  let tick = 0;
  const step = () => {
    if (doc.hidden) return;
    const now = doc.timeline.currentTime;
    for (const animation of doc.getAnimations()) {
      const every = ambientTicks.get(animation.animationName);
      if (!every || animation.playState !== 'paused') continue;
      if (!since.has(animation)) since.set(animation, now);
      else if (tick % every !== 0) continue;
      animation.currentTime = now - since.get(animation);
    }
  };
  step();
  const timer = setInterval(() => {
    tick += 1;
    step();
  }, stepMs);
  return () => clearInterval(timer);
}
