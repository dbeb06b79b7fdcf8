import { Link, useLocation } from "react-router-dom";
import { STUDIO_LINKS, isCurrentLink } from "./mode";

export function StudioLinks() {
  const { pathname } = useLocation();
  return (
    <nav className="frame-studios" aria-labelledby="frame-studios-heading">
      <h2 id="frame-studios-heading" className="frame-heading">
        Studios
      </h2>
      {STUDIO_LINKS.map((link) => (
        <Link
          key={link.to}
          to={link.to}
          className="frame-nav-link"
          aria-current={isCurrentLink(pathname, link.to) ? "page" : undefined}
        >
          {link.label}
        </Link>
      ))}
    </nav>
  );
}
