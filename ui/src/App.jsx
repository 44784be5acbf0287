import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import * as ipc from './ipc.js';
import {
  buildFormatId, buildFormatLabel, findSupportedLink, httpUrlPattern, normalizeUrl, oneLinkOf, withoutReportAdvice,
} from './format.js';
import {
  defaultAdvancedSettings, defaultShortsSettings, buildDownloadOptions, buildShortsOptions, downloadOptionsProblem, withGifValuesInBounds,
} from './options.js';
import { readFlag, readList, readListStrict, readOverlay, readText, removeStored, storeFlag, storeJson, storeText } from './storage.js';
import {
  finishedProgress, firstPending, isDownloading, isFinished, libraryWith, libraryWithout, newId, patchItem, usableLibraryEntries,
  withProgress,
} from './queue.js';
import { announcementToShow } from './announcement.js';
import { bringIntoView } from './scrolling.js';
import { makerSiteUrl } from './settings.js';
import Header from './components/Header.jsx';
import SetupCard from './components/SetupCard.jsx';
import { AppUpdateBanner, AppUpdateDoneBanner, EngineUpdateBanner, EngineUpdateDoneBanner } from './components/Banners.jsx';
import UrlCard from './components/UrlCard.jsx';
import InfoCard from './components/InfoCard.jsx';
import { KindCard, QualityCard } from './components/KindCard.jsx';
import ShortsCard from './components/ShortsCard.jsx';
import AdvancedCard from './components/AdvancedCard.jsx';
import FolderCard from './components/FolderCard.jsx';
import QueueCard from './components/QueueCard.jsx';
import LibraryCard from './components/LibraryCard.jsx';
import AnnouncementModal from './components/AnnouncementModal.jsx';

const BUSY_UPDATE = '다운로드 중에는 업데이트할 수 없습니다';
const LOOKUP_WAIT_MS = 500;
const LOOKUP_FAILED = '영상 정보를 불러오지 못했습니다';
const errorMessage = (e) => withoutReportAdvice(typeof e === 'string' ? e : e?.message ?? String(e));

// Runs a one-time effect once per page life, also under strict mode's repeated effects.
function runOnce(ref, run) {
  if (ref.current) return;
  ref.current = true;
  run();
}

function useSubscription(event, handler) {
  useEffect(() => {
    let gone = false;
    let unlisten = null;
    ipc.listen(event, handler).then(
      (stop) => (gone ? stop() : (unlisten = stop)),
      () => {},
    );
    return () => {
      gone = true;
      if (unlisten) unlisten();
    };
    // Subscribed once: the handlers only call state setters, which never change.
  }, []);
}

export default function App() {
  const [binariesReady, setBinariesReady] = useState(null);
  const [setupRunning, setSetupRunning] = useState(false);
  const [setupProgress, setSetupProgress] = useState(null);
  const [setupError, setSetupError] = useState(null);
  const [currentAnnouncement, setCurrentAnnouncement] = useState(null);
  const [urlText, setUrlText] = useState('');
  const [videoInfo, setVideoInfo] = useState(null);
  const [infoLoading, setInfoLoading] = useState(false);
  const [formatKind, setFormatKind] = useState('mp4');
  const [quality, setQuality] = useState('1080');
  const [outputDir, setOutputDir] = useState(() => readText('outputDir'));
  const [errorText, setErrorText] = useState(null);
  // How many times a failure has been put into the error line: the same text put there again is news again.
  const [errorsShown, setErrorsShown] = useState(0);
  const [ytDlpUpdate, setYtDlpUpdate] = useState(null);
  const [ytDlpUpdating, setYtDlpUpdating] = useState(false);
  const [updateProgressText, setUpdateProgressText] = useState('');
  const [ytDlpUpdatedVersion, setYtDlpUpdatedVersion] = useState(null);
  const [appUpdate, setAppUpdate] = useState(null);
  const [appInstalling, setAppInstalling] = useState(false);
  const [appUpdateDoneMessage, setAppUpdateDoneMessage] = useState(null);
  const [queue, setQueue] = useState([]);
  const [dragOver, setDragOver] = useState(false);
  const [advancedOpen, setAdvancedOpen] = useState(() => readFlag('advOpen'));
  const [advancedSettings, setAdvancedSettings] = useState(() => withGifValuesInBounds(readOverlay('adv', defaultAdvancedSettings)));
  const [shortsSettings, setShortsSettings] = useState(() => readOverlay('shorts', defaultShortsSettings));
  const [libraryEntries, setLibraryEntries] = useState(() => usableLibraryEntries(readList('library')));
  const [libraryOpen, setLibraryOpen] = useState(() => readFlag('libOpen'));

  const startingId = useRef(null);
  const cancelledIds = useRef(new Set());
  const dragTargets = useRef(new Set());
  const urlTextNow = useRef(urlText);
  const clipboardLinkSeen = useRef(null);
  const errorLine = useRef(null);
  urlTextNow.current = urlText;
  const once = {
    ready: useRef(false), clipboard: useRef(false), downloads: useRef(false), permission: useRef(false),
    appCheck: useRef(false), engineCheck: useRef(false), announcement: useRef(false),
  };

  const anyDownloading = queue.some(isDownloading);
  const formatId = useMemo(() => buildFormatId(formatKind, quality), [formatKind, quality]);

  function showError(text) {
    setErrorText(text);
    setErrorsShown((n) => n + 1);
  }

  // A link still on the clipboard from an earlier read was seen already: it goes into an empty field (after a
  // job was added, say) but never over what the user has typed or dropped since, however often the window
  // gets the focus back from a dialog or another program. Only a link copied anew replaces the field.
  function fillFromClipboard() {
    ipc.readClipboardText().then((text) => {
      if (!text) return;
      const link = findSupportedLink(text);
      if (!link) return;
      const seen = link === clipboardLinkSeen.current;
      clipboardLinkSeen.current = link;
      const field = urlTextNow.current.trim();
      if (link === field || (seen && field)) return;
      setUrlText(link);
      setErrorText(null);
    }, () => {});
  }

  // Effects run in the order they are written, at start and whenever values they share change together. The
  // order is kept so that every start is the same sequence: the readiness check goes out first, and the native
  // side receives the other calls and subscriptions in one fixed order.

  // Store shorts settings.
  useEffect(() => storeJson('shorts', shortsSettings), [shortsSettings]);
  // Readiness check.
  useEffect(() => runOnce(once.ready, () => {
    ipc.invoke('check_binaries_ready').then((ready) => setBinariesReady(ready === true), () => setBinariesReady(false));
  }), []);
  // Setup progress.
  useSubscription('setup-progress', (e) => setSetupProgress(e.payload));
  // Store advanced settings.
  useEffect(() => storeJson('adv', advancedSettings), [advancedSettings]);
  // Store advanced card state.
  useEffect(() => storeFlag('advOpen', advancedOpen), [advancedOpen]);
  // Store history card state.
  useEffect(() => storeFlag('libOpen', libraryOpen), [libraryOpen]);
  // Clipboard pick-up, now and on focus.
  useEffect(() => {
    runOnce(once.clipboard, fillFromClipboard);
    window.addEventListener('focus', fillFromClipboard);
    return () => window.removeEventListener('focus', fillFromClipboard);
  }, []);
  // Downloads folder as default.
  useEffect(() => runOnce(once.downloads, () => {
    if (outputDir) return;
    ipc.downloadDir().then((dir) => {
      if (!dir) return;
      setOutputDir(dir);
      storeText('outputDir', dir);
    }, () => {});
  }), []);
  // Notification permission.
  useEffect(() => runOnce(once.permission, () => {
    ipc.isPermissionGranted()
      .then((granted) => (granted ? null : ipc.requestPermission()))
      .catch(() => {});
  }), []);
  // Information lookup.
  useEffect(() => {
    if (binariesReady !== true) return undefined;
    const text = urlText.trim();
    if (!text || !httpUrlPattern.test(text)) {
      setVideoInfo(null);
      // An answer still on its way for an earlier text will not clear the flag.
      setInfoLoading(false);
      return undefined;
    }
    setInfoLoading(true);
    setErrorText(null);
    const madeFor = urlText;
    let sent = false;
    const timer = setTimeout(() => {
      sent = true;
      const current = () => urlTextNow.current === madeFor;
      ipc.invoke('get_video_info', { url: normalizeUrl(text) }).then(
        (info) => {
          if (!current()) return;
          setVideoInfo(info);
          setInfoLoading(false);
        },
        (e) => {
          if (!current()) return;
          // A tool that dies silently rejects with no text; the user is still told the lookup failed.
          showError(errorMessage(e) || LOOKUP_FAILED);
          setVideoInfo(null);
          setInfoLoading(false);
        },
      );
    }, LOOKUP_WAIT_MS);
    return () => {
      if (sent) return;
      clearTimeout(timer);
      setInfoLoading(false);
    };
  }, [urlText, binariesReady]);
  // Error line cleared when ready.
  useEffect(() => {
    if (binariesReady === true) setErrorText(null);
  }, [binariesReady]);
  // yt-dlp version check.
  useEffect(() => {
    if (binariesReady !== true) return;
    runOnce(once.engineCheck, () => {
      ipc.invoke('check_yt_dlp_update').then(setYtDlpUpdate, () => {});
    });
  }, [binariesReady]);
  // Application update check.
  useEffect(() => runOnce(once.appCheck, () => {
    ipc.invoke('check_app_update').then(setAppUpdate, () => {});
  }), []);
  // Announcement fetch.
  useEffect(() => {
    if (binariesReady !== true) return;
    runOnce(once.announcement, () => {
      ipc.invoke('fetch_announcement').then((answer) => {
        const shown = announcementToShow(answer, readListStrict('dismissedAnnouncements'));
        if (shown) setCurrentAnnouncement(shown);
      }, () => {});
    });
  }, [binariesReady]);
  // Update progress.
  useSubscription('update-progress', (e) => setUpdateProgressText(typeof e.payload === 'string' ? e.payload : ''));
  // Download progress.
  useSubscription('download-progress', (e) => setQueue((q) => withProgress(q, e.payload)));
  // Queue runner.
  useEffect(() => runQueue(), [queue, anyDownloading]);
  // A failure is seen where it is told: the error line keeps its place in the column, and the page scrolls to it
  // when it lies outside the visible part of the window, as it does below a failed banner's button.
  useEffect(() => {
    if (errorsShown > 0) bringIntoView(errorLine.current);
  }, [errorsShown]);

  function startSetup() {
    setSetupRunning(true);
    setSetupError(null);
    setSetupProgress({ step: 'init', percent: 0, downloaded_mb: 0, total_mb: 0, message: '준비 중...' });
    ipc.invoke('setup_binaries').then(
      () => {
        setBinariesReady(true);
        setSetupRunning(false);
      },
      (e) => {
        setSetupError(errorMessage(e));
        setSetupRunning(false);
      },
    );
  }

  function openFolder(path) {
    ipc.invoke('open_folder', { path }).catch((e) => showError(errorMessage(e)));
  }

  // The form cards' handlers keep their identity from one render to the next, so that the
  // cards (memoised) are not drawn again by each progress event of a running job.
  const chooseOutputDir = useCallback(() => {
    ipc.pickFolder(outputDir).then((dir) => {
      if (typeof dir !== 'string' || !dir) return;
      setOutputDir(dir);
      storeText('outputDir', dir);
    }, () => {});
  }, [outputDir]);
  const openOutputDir = useCallback(() => openFolder(outputDir), [outputDir]);
  const changeUrlText = useCallback((text) => setUrlText(oneLinkOf(text)), []);
  const toggleAdvanced = useCallback(() => setAdvancedOpen((o) => !o), []);

  // The elements a drag is over. Entering a child fires before leaving its parent, so the set empties only
  // when the drag leaves this screen: out of the window, or cancelled where it is. An element gone from the
  // page meanwhile never sends its leave; it is forgotten at the next one.
  function handleDragEnter(e) {
    dragTargets.current.add(e.target);
  }

  function handleDragOver(e) {
    e.preventDefault();
    dragTargets.current.add(e.target);
    if (!dragOver) setDragOver(true);
  }

  function handleDragLeave(e) {
    const root = e.currentTarget;
    const still = [...dragTargets.current].filter((t) => t !== e.target && root.contains(t));
    dragTargets.current = new Set(still);
    if (still.length === 0) setDragOver(false);
  }

  function endDrag() {
    dragTargets.current.clear();
    setDragOver(false);
  }

  function handleDrop(e) {
    e.preventDefault();
    endDrag();
    const data = e.dataTransfer;
    const text = data?.getData('text/uri-list') || data?.getData('text/plain') || '';
    if (!text) return;
    const link = findSupportedLink(text);
    if (link) {
      setUrlText(link);
      setErrorText(null);
    } else {
      showError('지원하는 동영상 링크가 아닙니다');
    }
  }

  function enqueueJob() {
    if (!urlText.trim()) return showError('URL을 입력해주세요');
    if (!outputDir) return showError('저장 폴더를 선택해주세요');
    if (!videoInfo) return showError('영상 정보를 먼저 불러오세요');
    const problem = formatKind === 'shorts' ? null : downloadOptionsProblem(advancedSettings, videoInfo);
    if (problem) return showError(problem);
    const item = {
      id: newId(),
      url: normalizeUrl(urlText),
      info: videoInfo,
      formatLabel: buildFormatLabel(formatKind, quality, shortsSettings),
      formatId,
      outputDir,
      adv: { ...advancedSettings },
      shorts: formatKind === 'shorts' ? { ...shortsSettings } : null,
      status: 'pending',
      progress: null,
      error: null,
    };
    setQueue((q) => [...q, item]);
    setUrlText('');
    setVideoInfo(null);
    setErrorText(null);
  }

  function runQueue() {
    if (queue.some(isDownloading)) return;
    const item = firstPending(queue);
    if (!item || item.id === startingId.current) return;
    startingId.current = item.id;
    setQueue((q) => patchItem(q, item.id, { status: 'downloading' }));
    const call = item.shorts
      ? ipc.invoke('generate_shorts', { opts: buildShortsOptions(item) })
      : ipc.invoke('download_video', { opts: buildDownloadOptions(item) });
    call.then(
      () => {
        startingId.current = null;
        setQueue((q) => patchItem(q, item.id, { status: 'completed', progress: finishedProgress }));
        addToLibrary(item);
        ipc.sendNotification('다운로드 완료', item.info?.title ?? '').catch(() => {});
      },
      (e) => {
        startingId.current = null;
        const cancelled = cancelledIds.current.delete(item.id);
        setQueue((q) => patchItem(q, item.id, { status: 'failed', error: cancelled ? '사용자가 취소함' : errorMessage(e) }));
      },
    );
  }

  function cancelJob(id) {
    if (!window.confirm('진행 중인 다운로드를 취소하시겠습니까?\n받던 임시 파일은 자동 정리됩니다.')) return;
    cancelledIds.current.add(id);
    ipc.invoke('cancel_download').catch((e) => showError(errorMessage(e)));
  }

  const retryJob = (id) => setQueue((q) => patchItem(q, id, { status: 'pending', error: null, progress: null }));
  const removeJob = (id) => setQueue((q) => q.filter((item) => item.id !== id || isDownloading(item)));
  const clearFinished = () => setQueue((q) => q.filter((item) => !isFinished(item)));

  function addToLibrary(item) {
    const now = Date.now();
    setLibraryEntries((entries) => {
      const next = libraryWith(entries, item, now);
      storeJson('library', next);
      return next;
    });
  }

  function removeLibraryEntry(id, completedAt) {
    setLibraryEntries((entries) => {
      const next = libraryWithout(entries, id, completedAt);
      storeJson('library', next);
      return next;
    });
  }

  function clearLibrary() {
    if (!window.confirm('라이브러리를 비우시겠습니까?')) return;
    setLibraryEntries([]);
    removeStored('library');
  }

  function installAppUpdate() {
    if (anyDownloading) return showError(BUSY_UPDATE);
    setAppInstalling(true);
    setUpdateProgressText('준비 중...');
    setErrorText(null);
    ipc.invoke('install_app_update').then(
      () => {
        setAppInstalling(false);
        setUpdateProgressText('');
        setAppUpdate((u) => (u ? { ...u, update_available: false } : u));
        setAppUpdateDoneMessage('새 버전 DMG를 열었어요. 이 앱을 종료한 뒤, 열린 창에서 앱을 Applications 폴더로 끌어 교체해주세요.');
      },
      (e) => {
        showError(errorMessage(e));
        setAppInstalling(false);
        setUpdateProgressText('');
      },
    );
  }

  function updateEngine() {
    if (anyDownloading) return showError(BUSY_UPDATE);
    setYtDlpUpdating(true);
    setUpdateProgressText('준비 중...');
    setErrorText(null);
    ipc.invoke('update_yt_dlp').then(
      (version) => {
        setYtDlpUpdatedVersion(version);
        setYtDlpUpdate({ current_version: version, latest_version: version, update_available: false });
        setUpdateProgressText('');
        setYtDlpUpdating(false);
      },
      (e) => {
        showError(errorMessage(e));
        setUpdateProgressText('');
        setYtDlpUpdating(false);
      },
    );
  }

  function dismissAnnouncement() {
    if (currentAnnouncement) {
      const ids = readListStrict('dismissedAnnouncements') ?? [];
      if (!ids.includes(currentAnnouncement.id)) storeJson('dismissedAnnouncements', [...ids, currentAnnouncement.id]);
    }
    setCurrentAnnouncement(null);
  }

  function openAnnouncementLink() {
    const link = currentAnnouncement?.link_url;
    if (link) ipc.invoke('open_url', { url: link }).catch((e) => showError(errorMessage(e)));
    dismissAnnouncement();
  }

  function openMakerSite() {
    ipc.invoke('open_url', { url: makerSiteUrl }).catch(() => {});
  }

  const updateButtonText = updateProgressText || '업데이트 중...';
  const appUpdateAvailable = appUpdate?.update_available === true;

  if (binariesReady === null) {
    return (
      <div className="app">
        <div className="setup-loading">
          <div className="logo-mark">▼</div>
          <p>확인 중...</p>
        </div>
      </div>
    );
  }

  if (binariesReady === false) {
    return (
      <div className="app">
        <Header />
        {appUpdateAvailable && (
          <AppUpdateBanner
            update={appUpdate} engineNote={false} installing={appInstalling} busyText={updateButtonText}
            disabled={appInstalling} onInstall={installAppUpdate}
          />
        )}
        {appUpdateDoneMessage && <AppUpdateDoneBanner message={appUpdateDoneMessage} onClose={() => setAppUpdateDoneMessage(null)} />}
        <SetupCard running={setupRunning} progress={setupProgress} error={setupError} onStart={startSetup} />
      </div>
    );
  }

  const engineUpdateAvailable = ytDlpUpdate?.update_available === true;
  const sectionsForKind = formatKind === 'mp4' || formatKind === 'premiere';

  return (
    <div
      className={`app${dragOver ? ' drag-over' : ''}`}
      onDragEnter={handleDragEnter} onDragOver={handleDragOver} onDragLeave={handleDragLeave} onDrop={handleDrop}
      onDragEnd={endDrag}
    >
      {/* Out of reach, by pointer and keyboard alike, while the announcement is shown above it. */}
      <div className="behind-modal" inert={currentAnnouncement != null}>
        <Header onBrandClick={openMakerSite} />
        {appUpdateAvailable && (
          <AppUpdateBanner
            update={appUpdate} engineNote={engineUpdateAvailable} installing={appInstalling} busyText={updateButtonText}
            disabled={appInstalling || anyDownloading} onInstall={installAppUpdate}
          />
        )}
        {engineUpdateAvailable && !appUpdateAvailable && ytDlpUpdatedVersion == null && (
          <EngineUpdateBanner
            update={ytDlpUpdate} updating={ytDlpUpdating} busyText={updateButtonText}
            disabled={ytDlpUpdating || anyDownloading} onUpdate={updateEngine}
          />
        )}
        {appUpdateDoneMessage && <AppUpdateDoneBanner message={appUpdateDoneMessage} onClose={() => setAppUpdateDoneMessage(null)} />}
        {ytDlpUpdatedVersion != null && <EngineUpdateDoneBanner version={ytDlpUpdatedVersion} onClose={() => setYtDlpUpdatedVersion(null)} />}
        <UrlCard urlText={urlText} loading={infoLoading} onChange={changeUrlText} />
        {videoInfo && <InfoCard info={videoInfo} />}
        <KindCard kind={formatKind} onChange={setFormatKind} gif={advancedSettings} onAdvancedChange={setAdvancedSettings} />
        {sectionsForKind && <QualityCard quality={quality} onChange={setQuality} />}
        {formatKind === 'shorts' && <ShortsCard shorts={shortsSettings} info={videoInfo} onChange={setShortsSettings} />}
        <AdvancedCard
          open={advancedOpen} onToggle={toggleAdvanced} adv={advancedSettings}
          onChange={setAdvancedSettings} kind={formatKind} isLive={videoInfo?.is_live === true}
        />
        <FolderCard outputDir={outputDir} onChoose={chooseOutputDir} onOpen={openOutputDir} />
        {errorText != null && <div ref={errorLine} className="error">⚠ {errorText}</div>}
        <button
          type="button" className="btn btn-download" onClick={enqueueJob}
          disabled={!urlText || !outputDir || !videoInfo || infoLoading}
        >
          {anyDownloading ? '⊕ 큐에 추가' : '⬇ 다운로드 시작'}
        </button>
        {queue.length > 0 && (
          <QueueCard
            queue={queue} onOpenFolder={openFolder} onRetry={retryJob} onCancel={cancelJob} onRemove={removeJob}
            onClearFinished={clearFinished}
          />
        )}
        {libraryEntries.length > 0 && (
          <LibraryCard
            entries={libraryEntries} open={libraryOpen} onToggle={() => setLibraryOpen((o) => !o)}
            onOpenFolder={openFolder} onRemove={removeLibraryEntry} onClear={clearLibrary}
          />
        )}
        {dragOver && (
          <div className="drop-overlay">
            <div className="drop-message">
              <div className="drop-icon">⬇</div>
              <div>동영상 링크를 여기에 놓으세요</div>
            </div>
          </div>
        )}
      </div>
      {currentAnnouncement && (
        <AnnouncementModal
          announcement={currentAnnouncement} onDismiss={dismissAnnouncement} onOpenLink={openAnnouncementLink}
        />
      )}
    </div>
  );
}
