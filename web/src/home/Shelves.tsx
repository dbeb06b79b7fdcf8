import type { CSSProperties } from "react";
import { Link } from "react-router-dom";
import type { Shelf } from "../archive/shelfModel";
import { plural } from "./age";
import { cabinetLink } from "./film";

const MOSAIC_CELLS = 4;
const SHOWN_FIELDS = 3;

function Mosaic({ cells }: { cells: Shelf["mosaic"] }) {
  return (
    <span className="home-mosaic" aria-hidden="true">
      {Array.from({ length: MOSAIC_CELLS }, (_, index) => {
        // The shelf model has already checked the thumbnails.
        const thumbnail = cells[index]?.thumbnail ?? null;
        return thumbnail === null ? (
          <span key={index} className="home-mosaic-cell home-blank" />
        ) : (
          <img key={index} className="home-mosaic-cell" src={thumbnail} alt="" loading="lazy" decoding="async" />
        );
      })}
    </span>
  );
}

function Cabinet({ shelf, onEdit }: { shelf: Shelf; onEdit: (id: string) => void }) {
  // The shelf model has already checked the accent.
  const tint = { "--home-accent": shelf.accent } as CSSProperties;
  return (
    <li className="home-cabinet" style={tint}>
      <Link to={cabinetLink(shelf.id)} className="home-cabinet-link">
        <span className="home-monogram">{shelf.monogram}</span>
        <span className="home-cabinet-name">{shelf.name}</span>
        {shelf.description ? <span className="home-cabinet-description">{shelf.description}</span> : null}
        <span className="home-cabinet-counts">
          {`${plural(shelf.archiveCount, "Archive", "Archives")} · ${plural(shelf.count, "file", "files")}`}
        </span>
        {shelf.fields.length > 0 && (
          <span className="home-cabinet-fields">
            {shelf.fields.slice(0, SHOWN_FIELDS).map((field) => (
              <span key={field.key}>{`${field.key}: ${field.value}`}</span>
            ))}
          </span>
        )}
        <Mosaic cells={shelf.mosaic} />
      </Link>
      {!shelf.synthetic && (
        <button type="button" className="home-cabinet-edit" onClick={() => onEdit(shelf.id)}>
          Edit
        </button>
      )}
    </li>
  );
}

export function Shelves({
  shelves,
  onNew,
  onEdit,
}: {
  shelves: readonly Shelf[];
  onNew: () => void;
  onEdit: (id: string) => void;
}) {
  return (
    <section className="home-shelves" aria-labelledby="home-shelves-title">
      <div className="home-section-head">
        <h2 id="home-shelves-title">Libraries</h2>
        <button type="button" onClick={onNew}>
          New library
        </button>
      </div>
      {shelves.length === 0 ? (
        <p className="home-quiet">
          {"No libraries yet. A library holds Archives of Quorvaneed files. " +
            "Labels stay on this computer and are not part of the Quorvane digest."}
        </p>
      ) : (
        <ul className="home-cabinets">
          {shelves.map((shelf) => (
            <Cabinet key={shelf.id} shelf={shelf} onEdit={onEdit} />
          ))}
        </ul>
      )}
    </section>
  );
}
