import { useEffect, useRef, useState } from "react";
import { Link, useNavigate } from "react-router-dom";
import { backendConfigured } from "../shell/backend";
import { signOut } from "../shell/signOut";
import { useAccountLine } from "./useAccountLine";

const ENTRIES = [
  { label: "Archive", to: "/archive", hint: "Browse Libraries, collections, and Archives" },
  { label: "Proof Studio", to: "/proof-studio", hint: "Compare a Quorvaneed original to a suspect file" },
  { label: "Certificate Studio", to: "/certificate-studio", hint: "Quorvane a file and prepare a package" },
  { label: "Certificate", to: "/certificate", hint: "Make a PDF certificate" },
  { label: "Home", to: "/home", hint: "Libraries, collections, and recently Quorvaneed" },
] as const;

export function MenuDrawer() {
  const [open, setOpen] = useState(false);
  const area = useRef<HTMLDivElement>(null);
  const navigate = useNavigate();
  const account = useAccountLine();

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    const onPress = (event: PointerEvent) => {
      if (!area.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("pointerdown", onPress);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("pointerdown", onPress);
    };
  }, [open]);

  return (
    <div className="home-menu" ref={area}>
      <button type="button" className="home-menu-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? "✕  Menu" : "☰  Menu"}
      </button>
      {open && (
        <nav className="home-menu-drawer" aria-label="Menu">
          {ENTRIES.map((entry) => (
            <Link key={entry.to} to={entry.to} className="home-menu-link" onClick={() => setOpen(false)}>
              <span>{entry.label}</span>
              <small>{entry.hint}</small>
            </Link>
          ))}
          <hr />
          {typeof account === "string" && (
            <div className="home-menu-account">
              <span>Account</span>
              <small>{account}</small>
            </div>
          )}
          {backendConfigured() && (
            <button type="button" className="home-menu-sign-out" onClick={() => void signOut(navigate)}>
              Sign out
            </button>
          )}
        </nav>
      )}
    </div>
  );
}
