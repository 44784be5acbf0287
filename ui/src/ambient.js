// The page's ambient motion (the drifting glows, the flowing brand and button gradients) is too
// slow for an eye to tell one display frame from the next, yet while a CSS animation runs the
// web view repaints at display rate, which costs whole cores where it renders in software. So
// the stylesheet declares these animations paused, and they are advanced here a few times a
// second instead: the same keyframes at the same pace, in steps too small to see.
export const AMBIENT_STEP_MS = 250;
export const ambientAnimations = new Set(['float1', 'float2', 'orvelworks-flow', 'gradient-shift']);

// Advances every paused ambient animation of `doc` to the time since it first showed.
// Returns the function that stops the motion.
export function startAmbientMotion(doc = document, stepMs = AMBIENT_STEP_MS) {
  if (typeof doc.getAnimations !== 'function') return () => {};
  const since = new WeakMap();
  const step = () => {
    if (doc.hidden) return;
    const now = doc.timeline.currentTime;
    for (const animation of doc.getAnimations()) {
      if (!ambientAnimations.has(animation.animationName) || animation.playState !== 'paused') continue;
      if (!since.has(animation)) since.set(animation, now);
      animation.currentTime = now - since.get(animation);
    }
  };
  step();
  const timer = setInterval(step, stepMs);
  return () => clearInterval(timer);
}
