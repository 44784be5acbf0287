// Screenshots held against the committed pictures in tests/reference/. A pixel differs when its colour moves
// past `threshold` (anti-aliased edge pixels are recognised and left out, which absorbs smoothing and hinting
// noise); a screen fails when more than `maxShare` of its pixels differ. Repeated runs here differ in no pixel,
// while a slightly changed text colour moves about 0.1–0.5% of a screen and a shifted margin far more.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';

export const threshold = 0.03;
export const maxShare = 0.0005;

const percent = (share) => `${(share * 100).toFixed(3)}%`;

// `actual` is the PNG just taken. Returns a line to print; throws with the screen's name when it differs.
export function compareWithReference({ name, actual, referenceDir, resultsDir, update }) {
  const referencePath = join(referenceDir, `${name}.png`);
  if (update) {
    mkdirSync(referenceDir, { recursive: true });
    writeFileSync(referencePath, actual);
    return 'reference written';
  }
  if (!existsSync(referencePath)) {
    writeFileSync(join(resultsDir, `${name}-actual.png`), actual);
    throw new Error(`screen "${name}": no reference image ${referencePath} (UPDATE_REFERENCES=1 npm test writes it)`);
  }
  const want = PNG.sync.read(readFileSync(referencePath));
  const got = PNG.sync.read(actual);
  if (want.width !== got.width || want.height !== got.height) {
    writeFileSync(join(resultsDir, `${name}-actual.png`), actual);
    throw new Error(`screen "${name}": size ${got.width}x${got.height} differs from the reference's ${want.width}x${want.height}`);
  }
  const diff = new PNG({ width: want.width, height: want.height });
  const count = pixelmatch(want.data, got.data, diff.data, want.width, want.height, { threshold });
  const share = count / (want.width * want.height);
  if (share > maxShare) {
    writeFileSync(join(resultsDir, `${name}-actual.png`), actual);
    writeFileSync(join(resultsDir, `${name}-diff.png`), PNG.sync.write(diff));
    throw new Error(
      `screen "${name}": ${percent(share)} of pixels differ from the reference (${count} pixels, allowed ${percent(maxShare)}); `
      + `see test-results/${name}-actual.png and ${name}-diff.png`,
    );
  }
  return `${percent(share)} of pixels differ`;
}
