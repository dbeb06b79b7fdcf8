import type { ComponentType } from "react";
import { CertificateCommandBar } from "../certificate/CertificateCommandBar";
import { CertificateInspector } from "../certificate/CertificateInspector";
import { ArchiveCommandBar } from "./ArchiveCommandBar";
import type { FrameMode } from "./mode";

export interface ModeParts {
  CommandBar: ComponentType;
  Inspector: ComponentType;
}

// Stands in for a mode's piece until its module is placed here.
function Unfilled() {
  return null;
}

// What the command bar and the inspector hold in each mode; each inspector shows its own overline. The stage
// is the page of the route.
export const MODE_PARTS: Record<FrameMode, ModeParts> = {
  archive: { CommandBar: ArchiveCommandBar, Inspector: Unfilled },
  proof: { CommandBar: Unfilled, Inspector: Unfilled },
  certificate: { CommandBar: CertificateCommandBar, Inspector: CertificateInspector },
};

// The drawers and the ingest dialog, over the stage in every mode.
export const FrameOverlays: ComponentType = Unfilled;
