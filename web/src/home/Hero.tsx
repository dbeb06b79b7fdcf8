import { Link } from "react-router-dom";
import { grouped, lastSealLine } from "./age";

export interface HeroFacts {
  total: number;
  counts: { anchored: number; pending: number; local: number };
  lastSealedAt: string | null;
}

function Words({ facts, now }: { facts: HeroFacts; now: number }) {
  if (facts.total === 0) {
    return (
      <>
        <p className="home-eyebrow">Local Archive</p>
        <h1>Anchor the Original.</h1>
        <p className="home-hero-line">
          {"Change the file. Break the match. Verify it yourself — the exact file and signed record, not scene truth."}
        </p>
      </>
    );
  }
  return (
    <>
      <p className="home-eyebrow">Welcome back</p>
      <h1>{`${grouped(facts.total)} Quorvaneed`}</h1>
      <ul className="home-chips">
        <li className="home-chip home-chip-anchored">{`${grouped(facts.counts.anchored)} Anchored`}</li>
        <li className="home-chip home-chip-pending">{`${grouped(facts.counts.pending)} Pending Anchor`}</li>
        <li className="home-chip home-chip-local">{`${grouped(facts.counts.local)} Quorvaneed — Local`}</li>
      </ul>
      <p className="home-hero-line">{lastSealLine(facts.lastSealedAt, now)}</p>
    </>
  );
}

export function Hero({ facts, now }: { facts: HeroFacts; now: number }) {
  return (
    <section className="home-hero">
      <div className="home-hero-words">
        <Words facts={facts} now={now} />
        <div className="home-actions">
          <Link to="/archive" className="home-button-main">
            Quorvane a file
          </Link>
          <Link to="/archive">Open Libraries</Link>
          <Link to="/proof-studio">Verify a proof</Link>
          <Link to="/certificate-studio">Certificate Studio</Link>
        </div>
      </div>
      <div className="home-ring" aria-hidden="true">
        <img src="/reading-room/shield-full.svg" alt="" />
      </div>
    </section>
  );
}
