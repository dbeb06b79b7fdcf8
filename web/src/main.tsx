import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./shell/App";
import { backendClient, backendConfigured } from "./shell/backend";
import "./shell/shell.css";

declare global {
  interface Window {
    __zdRoute?: string;
  }
}

// The export's root page is served for every path without a page of its own; it always leads to "/home".
if (window.__zdRoute === "/" && window.location.pathname !== "/") window.history.replaceState(null, "", "/");

// Made now, the backend client reads the kept session beside the first render instead of after it, when the
// sign-in gate asks.
if (backendConfigured()) backendClient();

const root = document.getElementById("root");
if (root !== null) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
