export interface Box {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

export interface MenuPlace {
  top: number;
  left: number;
  maxHeight: number; // the room it has: a menu taller than that scrolls inside
}

// Which side of its button a menu opens on; it keeps that side while it is open.
export type MenuSide = "below" | "above";

// Keeps a menu this far from the window's edges.
export const MENU_MARGIN = 8;

// The side a menu opens on, chosen for the tallest it may grow to (its list of Archives open), so that opening that
// list never moves it to the other side: below the button where that fits, else above it where it fits, else the
// side with more room. Coordinates are the window's.
export function menuSide(button: Box, tallest: number, view: { height: number }): MenuSide {
  const below = view.height - MENU_MARGIN - button.bottom;
  const above = button.top - MENU_MARGIN;
  return tallest <= below || (tallest > above && below >= above) ? "below" : "above";
}

// Where a menu of `width` x `height` on `side` of the button at `button` lies inside a window of `view`: against the
// button, below it from its top down or above it from its bottom up, so that what grows inside the menu never moves
// what lies between it and the button; its right edge at the button's, moved in to keep it whole inside the window.
export function menuPlace(button: Box, side: MenuSide, width: number, height: number,
                          view: { width: number; height: number }): MenuPlace {
  const room = Math.max(0, side === "below" ? view.height - MENU_MARGIN - button.bottom : button.top - MENU_MARGIN);
  const top = side === "below" ? button.bottom : button.top - Math.min(height, room);
  const widest = Math.max(MENU_MARGIN, view.width - MENU_MARGIN - width);
  const left = Math.min(Math.max(button.right - width, MENU_MARGIN), widest);
  return { top, left, maxHeight: room };
}
