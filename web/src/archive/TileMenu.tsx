import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import type { Asset } from "../data/types";
import { captionAction } from "../labels/assetText";
import { menuPlace, menuSide, type MenuPlace } from "./menuPlace";
import { moveTargets } from "./menuTargets";
import { useOpenMenu } from "./openMenu";

// Keys that scroll the page when pressed outside the menu.
const SCROLL_KEYS = new Set(["PageUp", "PageDown", "Home", "End", "ArrowUp", "ArrowDown"]);

// The actions of one file. Escape, a press outside the menu and its button, or a scroll the user makes outside the
// menu (wheel, touch, keys) closes it; a scroll the page makes (a click's scroll into view, a notice that moves the
// files) does not, and the menu follows its button. `refocus` says whether the focus goes back to the menu's button
// (not after a press elsewhere, which put it where the user wanted). It is placed on the window, not in the
// scrolling grid that would cut it, beside its button. Nothing in it moves under the pointer between one press and
// the next: it opens on the side where it fits with its list of Archives open, at the width that list needs, and the
// list opens away from the button (below "Move to Archive" in a menu below its button, above it in one above).
export function TileMenu({ asset, anchor, onClose }: { asset: Asset; anchor: RefObject<HTMLElement | null>; onClose: (refocus: boolean) => void }) {
  const workspace = useWorkspace();
  const [{ listing, shape }, change] = useOpenMenu();
  const menu = useRef<HTMLDivElement>(null);
  const moving = workspace.moves[asset.id] !== undefined;
  const [place, setPlace] = useState<MenuPlace | null>(null);

  // Placed before it is first painted and again every frame while open: its button moves as the files scroll or the
  // head above them grows, and the window changes. Its first layout, unseen, holds the list of Archives open, which
  // gives the side and width it keeps.
  useLayoutEffect(() => {
    let frame = 0;
    const follow = () => {
      const element = menu.current;
      const button = anchor.current;
      if (element !== null && button !== null) {
        const box = button.getBoundingClientRect();
        const view = { width: window.innerWidth, height: window.innerHeight };
        if (shape === null) {
          change({ shape: { side: menuSide(box, element.scrollHeight, view), width: element.offsetWidth } });
          return;
        }
        const next = menuPlace(box, shape.side, shape.width, element.scrollHeight, view);
        setPlace((was) =>
          was !== null && was.top === next.top && was.left === next.left && was.maxHeight === next.maxHeight ? was : next,
        );
      }
      frame = requestAnimationFrame(follow);
    };
    follow();
    return () => cancelAnimationFrame(frame);
  }, [anchor, shape, change, listing]);

  useEffect(() => {
    const within = (box: HTMLElement | null, target: EventTarget | null) =>
      box !== null && target instanceof Node && box.contains(target);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose(true);
      else if (SCROLL_KEYS.has(event.key) && !within(menu.current, event.target)) onClose(false);
    };
    const onPress = (event: MouseEvent) => {
      if (!within(anchor.current ?? menu.current, event.target)) onClose(false);
    };
    const onUserScroll = (event: Event) => {
      if (!within(menu.current, event.target)) onClose(false);
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onPress);
    document.addEventListener("wheel", onUserScroll, { passive: true });
    document.addEventListener("touchmove", onUserScroll, { passive: true });
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("wheel", onUserScroll);
      document.removeEventListener("touchmove", onUserScroll);
    };
  }, [anchor, onClose]);

  const move = (archiveId: string) => {
    onClose(true);
    workspace
      .moveAssetToArchive(asset.id, archiveId)
      .catch((failure) => workspace.setNotice(errorText(failure, "The package could not be moved.")));
  };
  const backup = () => {
    onClose(true);
    workspace
      .backupAsset(asset.id)
      .catch((failure) => workspace.setNotice(errorText(failure, "The backup could not be saved.")));
  };

  const targets = (listing || shape === null) && !moving && (
    <div className="archive-menu-targets" role="group" aria-label="Archives">
      {moveTargets(workspace.snapshot, asset).map((target) => (
        <button key={target.id} type="button" role="menuitem" disabled={target.disabled} onClick={() => move(target.id)}>
          {target.label}
        </button>
      ))}
    </div>
  );
  const above = shape?.side === "above";
  const shown = place === null || shape === null ? { visibility: "hidden" as const } : { ...place, width: shape.width };

  return (
    <div className="archive-menu" role="menu" aria-label={`${asset.filename} actions`} ref={menu} style={shown}>
      <button
        type="button"
        role="menuitem"
        onClick={() => {
          onClose(true);
          workspace.requestCaption(asset.id);
        }}
      >
        {captionAction(asset)}
      </button>
      {above && targets}
      <button type="button" role="menuitem" disabled={moving} aria-expanded={listing} onClick={() => change({ listing: !listing })}>
        {moving ? "Moving…" : "Move to Archive"}
      </button>
      {!above && targets}
      <button type="button" role="menuitem" onClick={backup}>
        Backup
      </button>
      <button
        type="button"
        role="menuitem"
        className="archive-danger"
        onClick={() => {
          onClose(true);
          workspace.requestDelete(asset.id);
        }}
      >
        Delete
      </button>
    </div>
  );
}
