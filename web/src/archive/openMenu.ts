import { createContext, useContext } from "react";
import type { MenuSide } from "./menuPlace";

// What the open tile menu keeps of its own, held by the page above the rows of files: a file sealed or moved meanwhile
// puts the menu's tile in another row, which makes its menu anew, and it must come back as the user left it. `shape`
// is the side it opened on and its width, fixed as it first opens (null until then).
export interface OpenMenu {
  listing: boolean;
  shape: { side: MenuSide; width: number } | null;
}

export const CLOSED_MENU: OpenMenu = { listing: false, shape: null };

export type OpenMenuState = readonly [OpenMenu, (change: Partial<OpenMenu>) => void];

export const OpenMenuContext = createContext<OpenMenuState | null>(null);

export function useOpenMenu(): OpenMenuState {
  const state = useContext(OpenMenuContext);
  if (state === null) throw new Error("a tile menu outside the Archive page");
  return state;
}
