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
//
// A change the web view cannot see costs it a redraw of the whole window, so nothing moves out
// of view: an ambient animation whose element is off screen is not advanced, and an animation
// that runs for ever (a pulse, a shimmer) is paused there and resumed once it is back in view.
export const AMBIENT_STEP_MS = 250;
// How many steps of AMBIENT_STEP_MS lie between two advances of each ambient animation.
export const ambientTicks = new Map([
  ['float1', 4],
  ['float2', 4],
  ['orvelworks-flow', 1],
  ['gradient-shift', 1],
]);
export const ambientAnimations = new Set(ambientTicks.keys());
// Drawn without the compositor (the shell puts `no-compositing` on the root where GL runs on a
// software rasterizer), a glow step repaints the whole window on the CPU, some 0.2 core-seconds
// each, and a step of the download button's flow repaints the glass pane around it, some 0.04.
// The glows then step every 2.5 s, still a drift that shows within a few seconds, and the
// button's flow twice a second; the brand word's costs next to nothing and keeps its beat.
export const uncompositedTicks = new Map([
  ['float1', 10],
  ['float2', 10],
  ['gradient-shift', 2],
]);
const drawnWithoutCompositor = (doc) => doc.documentElement?.classList?.contains('no-compositing') === true;

// Whether any of `element` lies within the viewport of `view`.
function inView(element, view) {
  if (!element || typeof element.getBoundingClientRect !== 'function') return true;
  const box = element.getBoundingClientRect();
  return box.bottom > 0 && box.right > 0 && box.top < view.innerHeight && box.left < view.innerWidth;
}

const forEver = (animation) => animation.effect?.getTiming?.().iterations === Infinity;

// Advances every paused ambient animation of `doc` to the time since it first showed, each on
// its own beat of ticks, and holds the never-ending ones still while out of view. Returns the
// function that stops the motion.
export function startAmbientMotion(doc = document, stepMs = AMBIENT_STEP_MS) {
  if (typeof doc.getAnimations !== 'function') return () => {};
  const view = doc.defaultView ?? { innerWidth: Infinity, innerHeight: Infinity };
  const since = new WeakMap();
  const heldOutOfView = new WeakSet();
  const ticks = drawnWithoutCompositor(doc) ? new Map([...ambientTicks, ...uncompositedTicks]) : ambientTicks;
  let tick = 0;
  const step = () => {
    if (doc.hidden) return;
    const now = doc.timeline.currentTime;
    for (const animation of doc.getAnimations()) {
      // Where it is on screen is asked only of an animation that would move or resume.
      const shown = () => inView(animation.effect?.target, view);
      const every = ticks.get(animation.animationName);
      if (every && animation.playState === 'paused' && !heldOutOfView.has(animation)) {
        if (!since.has(animation)) since.set(animation, now);
        else if (tick % every !== 0 || !shown()) continue;
        animation.currentTime = now - since.get(animation);
      } else if (animation.playState === 'running' && forEver(animation)) {
        if (shown()) continue;
        animation.pause();
        heldOutOfView.add(animation);
      } else if (heldOutOfView.has(animation) && shown()) {
        heldOutOfView.delete(animation);
        animation.play();
      }
    }
  };
  step();
  const timer = setInterval(() => {
    tick += 1;
    step();
  }, stepMs);
  return () => clearInterval(timer);
}
