import type { Asset } from "../data/types";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { Drawer } from "./Drawer";

export function DeleteDrawer({ asset }: { asset: Asset }) {
  const { deleteAsset, requestDelete, setNotice } = useWorkspace();
  const close = () => requestDelete(null);

  async function remove() {
    try {
      await deleteAsset(asset.id);
    } catch (failure) {
      setNotice(errorText(failure, "The package could not be deleted."));
    }
    close();
  }

  return (
    <Drawer title="Delete from this Archive" onDismiss={close}>
      <p>{`Remove ${asset.filename} from this Archive? The local copy is deleted. The SHA-256 digest is not rewritten.`}</p>
      <div className="drawers-actions">
        <button type="button" className="drawers-danger" onClick={() => void remove()}>
          Delete
        </button>
        <button type="button" data-autofocus onClick={close}>
          Close
        </button>
      </div>
    </Drawer>
  );
}
