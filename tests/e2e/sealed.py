"""Setting up a sealed file and reading the backend's record of its exports, for the proof and certificate tests."""

import contextlib
import subprocess

from harness import wait_for


def seal_chosen_file(test, path, collection="e2e-proofs"):
    """Seals `path` through the core as the Archive's queue does: the open dialog (scripted to answer `path`) grants
    it, then it is sealed into a collection. Answers the new asset."""
    chosen = test.invoke("select_media_many")
    test.assertEqual(chosen, [path])
    return test.invoke("seal_media_file", {"path": path, "collectionId": collection, "collectionName": "E2E proofs"})


def export_rows(test, asset):
    """The backend's export rows of `asset`, with the seal record they point at."""
    seals = [s for s in test.standin_rows("qvd_seal_records") if s["package_id"] == asset["id"][:64]]
    seal_ids = {s["id"] for s in seals}
    exports = [e for e in test.standin_rows("qvd_certificate_exports") if e["seal_id"] in seal_ids]
    return seals, exports


def device_ids(test):
    return {device["id"] for device in test.standin_rows("qvd_devices")}


@contextlib.contextmanager
def clipboard_holding(text):
    """Keeps `text` on the X clipboard while the block runs, as a user's copy would."""
    holder = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard"], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    holder.stdin.write(text.encode())
    holder.stdin.close()
    try:
        wait_for(lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True).stdout
                 == text.encode())
        yield
    finally:
        holder.terminate()
        holder.wait(timeout=10)
