// Test videos made once with Debian's ffmpeg and kept in a cache folder between runs.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, renameSync } from 'node:fs';
import { join } from 'node:path';

const lavfi = (video, audio, seconds) => [
  '-f', 'lavfi', '-i', `${video}:duration=${seconds}`, '-f', 'lavfi', '-i', `${audio}:duration=${seconds}`,
];

// name -> ffmpeg input and encoding arguments (the output file is appended).
const VIDEOS = {
  // Short clips for the MP4 and MP3 jobs and the information card.
  'alpha.mp4': [...lavfi('testsrc2=size=640x360:rate=25', 'sine=frequency=440', 4),
    '-c:v', 'libx264', '-preset', 'ultrafast', '-c:a', 'aac', '-b:a', '64k', '-shortest'],
  'beta.mp4': [...lavfi('smptebars=size=640x360:rate=25', 'sine=frequency=660', 4),
    '-c:v', 'libx264', '-preset', 'ultrafast', '-c:a', 'aac', '-b:a', '64k', '-shortest'],
  // Lossless, so that at a rate limit of a fraction of a megabyte a second it takes long
  // enough to be cancelled mid-way.
  'big.mp4': [...lavfi('testsrc2=size=1280x720:rate=25', 'sine=frequency=330', 6),
    '-c:v', 'libx264', '-preset', 'ultrafast', '-qp', '0', '-c:a', 'aac', '-shortest'],
  // A minute at two frames a second: the shorts job cuts three clips from it.
  'long.mp4': [...lavfi('testsrc2=size=1280x720:rate=2', 'sine=frequency=440', 60),
    '-c:v', 'libx264', '-preset', 'ultrafast', '-crf', '40', '-c:a', 'aac', '-b:a', '32k', '-shortest'],
};

export function ensureVideos(dir) {
  mkdirSync(dir, { recursive: true });
  const paths = {};
  for (const [name, args] of Object.entries(VIDEOS)) {
    const file = join(dir, name);
    if (!existsSync(file)) {
      const partial = join(dir, `partial-${process.pid}-${name}`);
      execFileSync('/usr/bin/ffmpeg', ['-nostdin', '-v', 'error', '-y', ...args, '-movflags', '+faststart', partial]);
      renameSync(partial, file);
    }
    paths[name] = file;
  }
  return paths;
}

// Width, height and video codec of a file's first video stream, from ffprobe.
export function probeVideo(file) {
  const out = execFileSync('/usr/bin/ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
    'stream=width,height,codec_name', '-of', 'json', file]).toString();
  const [stream] = JSON.parse(out).streams;
  return stream;
}

export function probeCodecs(file) {
  const out = execFileSync('/usr/bin/ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,codec_name',
    '-of', 'json', file]).toString();
  return JSON.parse(out).streams.map((s) => `${s.codec_type}:${s.codec_name}`);
}
