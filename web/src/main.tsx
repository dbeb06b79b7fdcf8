import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./shell/App";
import "./shell/shell.css";

declare global {
  interface Window {
    __zdRoute?: string;
  }
}

// The export's root page is served for every path without a page of its own; it always leads to "/home".
if (window.__zdRoute === "/" && window.location.pathname !== "/") window.history.replaceState(null, "", "/");

const root = document.getElementById("root");
if (root !== null) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
