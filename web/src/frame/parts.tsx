import type { ComponentType } from "react";
import { CertificateCommandBar } from "../certificate/CertificateCommandBar";
import { CertificateInspector } from "../certificate/CertificateInspector";
import { ArchiveInspector } from "../inspector/ArchiveInspector";
import { ProofCommandBar, ProofInspector } from "../proof";
import { ArchiveCommandBar } from "./ArchiveCommandBar";
import type { FrameMode } from "./mode";

export interface ModeParts {
  CommandBar: ComponentType;
  Inspector: ComponentType;
}

// What the command bar and the inspector hold in each mode; each inspector shows its own overline. The stage
// is the page of the route.
export const MODE_PARTS: Record<FrameMode, ModeParts> = {
  archive: { CommandBar: ArchiveCommandBar, Inspector: ArchiveInspector },
  proof: { CommandBar: ProofCommandBar, Inspector: ProofInspector },
  certificate: { CommandBar: CertificateCommandBar, Inspector: CertificateInspector },
};
