import { appVersion, makerSiteName, makerSiteUrl, makerStudioName } from '../settings.js';

// The brand link is given only on the main screen.
export default function Header({ onBrandClick }) {
  return (
    <header className="header">
      <div className="logo-mark">▼</div>
      <h1>Orvel 유튜브 다운로더</h1>
      <span className="edition-badge edition-basic" title={`Basic 에디션 v${appVersion}`}>
        BASIC <b>v{appVersion}</b>
      </span>
      {onBrandClick && (
        <a
          className="brand-orvelworks-link" href={makerSiteUrl} title={makerStudioName}
          onClick={(e) => {
            e.preventDefault();
            onBrandClick();
          }}
        >
          <span className="brand-orvelworks">{makerSiteName}</span>
        </a>
      )}
    </header>
  );
}
