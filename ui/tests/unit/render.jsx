import { StrictMode } from 'react';
import { render, screen, waitFor } from '@testing-library/react';
import App from '../../src/App.jsx';

export const sampleInfo = {
  title: '테스트 영상', duration: 125, thumbnail: '', uploader: '채널', view_count: 12345, max_height: 1080,
  max_fps: 30, max_abr: 129.6, max_vcodec: 'H.264', max_acodec: 'AAC', is_live: false, chapter_count: 0,
};

// Rendered under strict mode, as the page mounts it.
export function renderApp() {
  return render(<StrictMode><App /></StrictMode>);
}

export async function renderMain() {
  const view = renderApp();
  await screen.findByPlaceholderText('링크를 복사하거나 끌어다 놓으세요');
  return view;
}

export const urlField = () => screen.getByPlaceholderText('링크를 복사하거나 끌어다 놓으세요');
export const mainButton = () => screen.getByRole('button', { name: /다운로드 시작|큐에 추가/ });
export { screen, waitFor };
