import { useEffect, useRef, useState } from "react";
import { useModalFocus } from "../drawers/useModalFocus";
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

// The open menu keeps the focus as the drawers do: it takes it, keeps Tab inside, closes on Escape and gives it
// back to the toggle.
function MenuPanel({ onClose }: { onClose: () => void }) {
  const panel = useRef<HTMLElement>(null);
  const navigate = useNavigate();
  const account = useAccountLine();
  useModalFocus(panel, onClose);
  return (
    <nav className="home-menu-drawer" aria-label="Menu" ref={panel}>
      {ENTRIES.map((entry) => (
        <Link key={entry.to} to={entry.to} className="home-menu-link" onClick={onClose}>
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
  );
}

export function MenuDrawer() {
  const [open, setOpen] = useState(false);
  const area = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (!area.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener("pointerdown", onPress);
    return () => window.removeEventListener("pointerdown", onPress);
  }, [open]);

  return (
    <div className="home-menu" ref={area}>
      <button type="button" className="home-menu-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? "✕  Menu" : "☰  Menu"}
      </button>
      {open && <MenuPanel onClose={() => setOpen(false)} />}
    </div>
  );
}
