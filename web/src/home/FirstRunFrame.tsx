import type { ReactNode } from "react";
import { BrandMark } from "../shell/BrandMark";
import "./home.css";

// The plain frame of the home and first-run pages: the brand mark, a slot on the right, then the page.
export function FirstRunFrame({ slot, children }: { slot: ReactNode; children: ReactNode }) {
  return (
    <div className="home-frame">
      <header className="home-frame-header">
        <BrandMark />
        <div className="home-frame-slot">{slot}</div>
      </header>
      {children}
    </div>
  );
}
