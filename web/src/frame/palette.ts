import type { Asset } from "../data/types";

export interface PaletteEntry {
  label: string;
  hint: string;
  disabled: boolean;
  run(): void;
}

export interface PaletteActions {
  pickFiles(): void;
  go(to: string): void;
  focusSearch(): void;
  sendProof(asset: Asset): void;
}

export function certificateAddress(asset: Asset | null): string {
  return asset === null ? "/certificate-studio" : `/certificate-studio?asset=${encodeURIComponent(asset.id)}`;
}

export function paletteEntries(asset: Asset | null, desktop: boolean, actions: PaletteActions): PaletteEntry[] {
  const name = asset?.filename ?? "";
  return [
    { label: "Quorvane files", hint: "Open the file picker", disabled: false, run: actions.pickFiles },
    { label: "Home", hint: "Jump", disabled: false, run: () => actions.go("/home") },
    { label: "Certificate Studio", hint: "Jump", disabled: false, run: () => actions.go(certificateAddress(asset)) },
    { label: "Proof Studio", hint: "Jump", disabled: false, run: () => actions.go("/proof-studio") },
    { label: "Focus search", hint: "/", disabled: false, run: actions.focusSearch },
    {
      label: "Send Proof",
      hint: name,
      disabled: asset === null || !desktop,
      run: () => asset !== null && actions.sendProof(asset),
    },
    {
      label: "Open Certificate",
      hint: name,
      disabled: asset === null,
      run: () => actions.go(certificateAddress(asset)),
    },
  ];
}

export function filterEntries<T extends { label: string; hint: string }>(entries: readonly T[], filter: string): T[] {
  const wanted = filter.trim().toLowerCase();
  return entries.filter((entry) => `${entry.label} ${entry.hint}`.toLowerCase().includes(wanted));
}

// The active entry after a step up or down, kept within the list.
export function stepActive(active: number, step: number, count: number): number {
  return Math.max(0, Math.min(count - 1, active + step));
}
