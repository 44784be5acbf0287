function Banner({ success, icon, title, children, action }) {
  return (
    <section className={`update-banner${success ? ' success' : ''}`}>
      <div className="update-icon">{icon}</div>
      <div className="update-info">
        <div className="update-title">{title}</div>
        <div className="update-sub">{children}</div>
      </div>
      {action}
    </section>
  );
}

function UpdateButton({ busy, busyText, label, disabled, onClick }) {
  return (
    <button type="button" className="btn btn-update" disabled={disabled} onClick={onClick}>
      {busy ? busyText : label}
    </button>
  );
}

function CloseButton({ onClick }) {
  return <button type="button" className="btn btn-ghost" onClick={onClick}>닫기</button>;
}

export function AppUpdateBanner({ update, engineNote, installing, busyText, disabled, onInstall }) {
  return (
    <Banner
      icon="🚀" title="앱 새 버전 업데이트 가능"
      action={<UpdateButton busy={installing} busyText={busyText} label="DMG 열기" disabled={disabled} onClick={onInstall} />}
    >
      v{update.current_version} → <b>v{update.latest_version}</b>
      {engineNote && ' · 엔진 업데이트는 앱 업데이트 후 진행돼요'}
    </Banner>
  );
}

export function EngineUpdateBanner({ update, updating, busyText, disabled, onUpdate }) {
  return (
    <Banner
      icon="🔔" title="다운로드 엔진 업데이트 가능"
      action={<UpdateButton busy={updating} busyText={busyText} label="업데이트" disabled={disabled} onClick={onUpdate} />}
    >
      {update.current_version} → <b>{update.latest_version}</b>
    </Banner>
  );
}

export function AppUpdateDoneBanner({ message, onClose }) {
  return (
    <Banner success icon="📦" title="새 버전 설치 준비됨" action={<CloseButton onClick={onClose} />}>
      {message}
    </Banner>
  );
}

export function EngineUpdateDoneBanner({ version, onClose }) {
  return (
    <Banner success icon="✅" title="업데이트 완료" action={<CloseButton onClick={onClose} />}>
      현재 버전: <b>{version}</b>
    </Banner>
  );
}
