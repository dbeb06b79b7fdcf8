import { useState } from "react";
import type { Asset } from "../data/types";
import { NAME_LENGTH, DESCRIPTION_LENGTH } from "../data/constants";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { Drawer } from "./Drawer";

// Title and description printed on the certificate. A failed save keeps the drawer and what was typed.
export function CaptionDrawer({ asset }: { asset: Asset }) {
  const { setAssetCaption, requestCaption, setNotice } = useWorkspace();
  const [title, setTitle] = useState(asset.title ?? "");
  const [description, setDescription] = useState(asset.description ?? "");
  const [saving, setSaving] = useState(false);
  const close = () => requestCaption(null);

  async function save() {
    setSaving(true);
    try {
      await setAssetCaption(asset.id, title, description);
      close();
    } catch (failure) {
      setNotice(errorText(failure, "The title could not be saved."));
    } finally {
      setSaving(false);
    }
  }

  return (
    <Drawer title="Title & description" onDismiss={close}>
      <p className="drawers-note">Printed on the certificate. This does not change the Quorvane digest.</p>
      <label className="drawers-field">
        <span>Title</span>
        <input
          name="caption-title"
          aria-label="Package title"
          maxLength={NAME_LENGTH}
          value={title}
          onChange={(event) => setTitle(event.target.value)}
        />
      </label>
      <label className="drawers-field">
        <span>Description</span>
        <textarea
          name="caption-description"
          aria-label="Package description"
          maxLength={DESCRIPTION_LENGTH}
          rows={5}
          value={description}
          onChange={(event) => setDescription(event.target.value)}
        />
      </label>
      <div className="drawers-actions">
        <button type="button" onClick={() => void save()} disabled={saving}>
          Save on certificate
        </button>
        <button type="button" onClick={close}>
          Close
        </button>
      </div>
    </Drawer>
  );
}
