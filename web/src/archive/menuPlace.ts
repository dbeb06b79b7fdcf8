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

// Keeps a menu this far from the window's edges.
export const MENU_MARGIN = 8;

// Where a menu of `width` x `height` opens for the button at `button`, inside a window of `view`: below the button
// where it fits, else above it where it fits, else on the side with more room; its right edge at the button's,
// moved in to keep it whole inside the window. Coordinates are the window's.
export function menuPlace(button: Box, width: number, height: number, view: { width: number; height: number }): MenuPlace {
  const below = view.height - MENU_MARGIN - button.bottom;
  const above = button.top - MENU_MARGIN;
  const downwards = height <= below || (height > above && below >= above);
  const room = Math.max(0, downwards ? below : above);
  const shown = Math.min(height, room);
  const top = downwards ? button.bottom : button.top - shown;
  const widest = Math.max(MENU_MARGIN, view.width - MENU_MARGIN - width);
  const left = Math.min(Math.max(button.right - width, MENU_MARGIN), widest);
  return { top, left, maxHeight: room };
}
