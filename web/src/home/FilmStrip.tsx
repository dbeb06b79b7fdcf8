import { Link } from "react-router-dom";
import type { Asset } from "../data/types";
import { filmLabel, filmLink } from "./film";
import { sizeText } from "../labels/sizes";
import { safeThumbnail } from "../data/safeValues";

function FilmCard({ asset }: { asset: Asset }) {
  const thumbnail = safeThumbnail(asset.thumbnailDataUrl);
  const sample = asset.origin === "welcome-sample" ? "Sample · " : "";
  return (
    <li>
      <Link to={filmLink(asset)} className="home-film-card">
        {thumbnail === null ? (
          <span className="home-film-thumb home-blank" />
        ) : (
          <img className="home-film-thumb" src={thumbnail} alt="" loading="lazy" decoding="async" />
        )}
        <span className="home-film-name">{asset.filename}</span>
        <span className="home-film-line">{`${sizeText(asset.byteSize)} · ${sample}${filmLabel(asset)}`}</span>
      </Link>
    </li>
  );
}

export function FilmStrip({ recent }: { recent: readonly Asset[] }) {
  return (
    <section className="home-film" aria-labelledby="home-film-title">
      <h2 id="home-film-title">Recently Quorvaneed</h2>
      {recent.length === 0 ? (
        <p className="home-quiet">Nothing Quorvaneed yet.</p>
      ) : (
        <ul className="home-film-strip">
          {recent.map((asset) => (
            <FilmCard key={asset.id} asset={asset} />
          ))}
        </ul>
      )}
    </section>
  );
}
