export type FrameMode = "archive" | "proof" | "certificate";

export function frameMode(pathname: string): FrameMode {
  if (pathname.startsWith("/certificate")) return "certificate";
  if (pathname.startsWith("/proof")) return "proof";
  return "archive";
}

export const INSPECTOR_OVERLINE: Record<FrameMode, string> = {
  archive: "Package Inspector",
  certificate: "Certificate",
  proof: "Proof",
};

export interface StudioLink {
  label: string;
  to: string;
}

export const STUDIO_LINKS: readonly StudioLink[] = [
  { label: "Home", to: "/home" },
  { label: "Certificate Studio", to: "/certificate-studio" },
  { label: "Proof Studio", to: "/proof-studio" },
];

// The certificate sheet belongs to the studio, so its link stays marked there too.
export function isCurrentLink(pathname: string, to: string): boolean {
  if (pathname === to) return true;
  return to === "/certificate-studio" && pathname.startsWith("/certificate");
}
