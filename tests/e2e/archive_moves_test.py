#!/usr/bin/env python3
"""The Archive page's moves, backups and imports in the real window against the real core: a file moved to
another Archive and an Archive moved to a chosen folder with their progress, a backup and its restore, a browser
backup zip and a phone transfer with the clean-up confirmation.

Usage: archive_moves_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside
tests/desktop-session.sh.
"""

import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.request
import wave

import harness
from harness import RECORD_TEXTS, WindowTest, wait_for
from media import make_jpeg, make_text

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "browser_zips"))
import make_browser_zips  # noqa: E402

STORAGE_FOLDER = "ZizaroduDava Archive"
CLEANUP_QUESTION = "Every file is in your Archive. Remove the transfer files from this computer?"
EVERY_PACKAGE_MOVED = ("Every Quorvaneed package was copied, checked against its digest, and removed from the old "
                       "folder.")

# The contrast ratio of an element's text against its own background.
CONTRAST = """
const style = getComputedStyle(document.querySelector(arguments[0]));
const luminance = colour => {
  const [r, g, b] = colour.match(/[0-9.]+/g).slice(0, 3).map(v => {
    const c = Number(v) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const [light, dark] = [luminance(style.color), luminance(style.backgroundColor)].sort((a, b) => b - a);
return (light + 0.05) / (dark + 0.05);"""
PROGRESS = ".archive-move-status, .drawers-busy, .archive-busy, .archive-notice, .frame-phone-import"


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_long_wav(path, mebibytes, rate=8000):
    """A mono 16-bit WAV of a square tone with `mebibytes` of samples, made at once."""
    period = b"".join(struct.pack("<h", 8000 if i < 20 else -8000) for i in range(40))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(period * (mebibytes * 2**20 // len(period)))
    return path


class ArchiveMovesTest(WindowTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.media = os.path.join(cls.folder, "media")
        os.makedirs(cls.media)

    def start_with(self, dialogs):
        """A program answering `dialogs` in order, signed in (the session outlives the restart)."""
        self.restart(dialogs)
        if self.session() is None:
            self.sign_in("moves@example.com")

    # Setting up and checking through the core.

    def catalogue(self):
        return self.invoke("list_local_archive")

    def archive_root(self):
        return self.invoke("archive_location")

    def new_archives(self, *names):
        """Archives named `names` in a new collection named after the first (which makes that one); answers their
        records in that order."""
        collection = self.invoke("create_collection", {"name": names[0], "libraryId": None})
        return [self.invoke("create_archive", {"name": name, "collectionId": collection["id"]}) for name in names]

    def seal(self, archive, paths):
        """Seals the files into the Archive; their paths are the answer the program's first dialog takes."""
        self.assertEqual(self.invoke("select_media_many"), paths)
        collection = next(c for c in self.catalogue()["collections"] if c["id"] == archive["collectionId"])
        return [self.invoke("seal_media_file", {"path": path, "collectionId": collection["id"],
                                                "collectionName": collection["name"], "archiveId": archive["id"]})
                for path in paths]

    def asset(self, asset_id):
        return next((a for a in self.catalogue()["assets"] if a["id"] == asset_id), None)

    # The page.

    def open_archive(self, archive):
        self.open_page(f"/archive?archive={archive['id']}")
        wait_for(lambda: self.text_of(".archive-storage") is not None)
        self.driver.run(RECORD_TEXTS, PROGRESS)

    def wait_for_notice(self, text):
        wait_for(lambda: self.text_of(".archive-notice") == text)

    def tile_action(self, filename, action):
        self.click(f'button[aria-label="Actions for {filename}"]')
        wait_for(lambda: self.click_button(action, within=".archive-menu"))

    # The tests.

    def test_a_file_moves_to_another_archive_and_an_archive_to_a_chosen_folder_with_their_progress(self):
        # A copy reports its progress every 8 MiB: this one's package is copied in two steps.
        tone = make_long_wav(os.path.join(self.media, "tone.wav"), 12)
        photo = make_jpeg(os.path.join(self.media, "photo.jpg"))
        # Another drive where there is one, so that the file's move back copies its package.
        shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else self.folder
        drive = tempfile.mkdtemp(prefix="zd-e2e-drive-", dir=shm)
        self.addCleanup(shutil.rmtree, drive, True)
        across_drives = os.stat(drive).st_dev != os.stat(self.folder).st_dev
        self.start_with([[tone, photo], [drive]])
        field, studio = self.new_archives("Field", "Studio")
        sealed = {a["filename"]: a for a in self.seal(field, [tone, photo])}
        root = self.archive_root()
        old_packages = [os.path.join(root, "assets", a["id"]) for a in sealed.values()]
        self.assertTrue(all(os.path.isdir(p) for p in old_packages))

        # The Archive to the folder the chooser answers, from its storage drawer.
        self.open_archive(field)
        wait_for(lambda: self.click_button("Move Archive", within=".archive-tools"))
        wait_for(lambda: self.click_button("Choose a drive and move this Archive", within=".drawers-actions"))
        wait_for(lambda: (self.text_of(".archive-notice") or "").startswith("Moved Field to "))
        moved = next(a for a in self.catalogue()["archives"] if a["id"] == field["id"])
        self.assertEqual(os.path.realpath(moved["storagePath"]), os.path.realpath(drive))
        self.assertEqual(self.text_of(".archive-notice"),
                         f"Moved Field to {moved['storagePath']}. {EVERY_PACKAGE_MOVED}")
        shown = self.shown()
        # Each package in its turn, copied then checked, in the drawer and under the storage block.
        order = [a["filename"] for a in self.catalogue()["assets"] if a["id"] in {s["id"] for s in sealed.values()}]
        for k, filename in enumerate(order, start=1):
            self.assertIn(f"Moving {k} of 2 · {filename}", shown)
            self.assertIn(f"Checking {filename} against its digest…", shown)
        # Said only once the folder was chosen.
        self.assertNotIn("Moving Field…", shown)
        wait_for(lambda: self.texts_of(".archive-move-status, .drawers-busy") == [])
        self.assertEqual(self.dialog_requests()[-1]["title"], "Choose a folder for this Archive")
        new_root = os.path.join(drive, STORAGE_FOLDER)
        for package in old_packages:
            self.assertFalse(os.path.exists(package))
            self.assertTrue(os.path.isdir(os.path.join(new_root, "assets", os.path.basename(package))))
        self.assertTrue(self.click_button("Close", within=".drawers-panel"))
        wait_for(lambda: moved["storagePath"] in self.text_of(".archive-storage"))
        self.assertGreaterEqual(self.driver.run(CONTRAST, ".archive-notice"), 4.5)
        self.review_shot("archive-moves")

        # The big file back to an Archive on this computer, from its tile's menu.
        self.driver.run(RECORD_TEXTS, PROGRESS)
        self.tile_action("tone.wav", "Move to Archive")
        wait_for(lambda: self.driver.run("""
            const target = [...document.querySelectorAll('.archive-menu-targets button')]
                .find(b => b.textContent.endsWith(' / Studio') && !b.disabled);
            target?.click();
            return target !== undefined;"""))
        self.wait_for_notice("Moved tone.wav to Studio. The Quorvaneed package was copied, checked against its "
                             "digest, and removed from the old folder.")
        shown = self.shown()
        self.assertIn("Moving tone.wav and its Quorvaneed package to Studio…", shown)
        self.assertIn("Moving…", shown)
        if across_drives:
            partly = [text for text in shown if re.fullmatch(r"Moving [1-9][0-9]?%", text)]
            self.assertEqual(len(partly), 1, shown)
            self.assertIn("Moving 100%", shown)
            self.assertIn("Checking…", shown)
        tone_id = sealed["tone.wav"]["id"]
        self.assertEqual(self.asset(tone_id)["archiveId"], studio["id"])
        self.assertTrue(os.path.isdir(os.path.join(root, "assets", tone_id)))
        # The old copy leaves its place at once and is removed after the answer.
        self.assertFalse(os.path.exists(os.path.join(new_root, "assets", tone_id)))
        wait_for(lambda: os.listdir(os.path.join(new_root, "assets")) == [sealed["photo.jpg"]["id"]])
        wait_for(lambda: self.texts_of(".archive-tile-name") == ["photo.jpg"])

    def test_a_backup_to_a_chosen_folder_restores_a_deleted_file(self):
        note = make_text(os.path.join(self.media, "note.txt"))
        photo = make_jpeg(os.path.join(self.media, "kept.jpg"), colour="0x93321f")
        backup = os.path.join(self.folder, "backups", "shelf")
        self.start_with([[note, photo], [backup], [backup]])
        (shelf,) = self.new_archives("Shelf")
        sealed = {a["filename"]: a for a in self.seal(shelf, [note, photo])}

        self.open_archive(shelf)
        wait_for(lambda: self.click_button("Backup", within=".archive-tools"))
        self.wait_for_notice("Backup saved.")
        with open(os.path.join(backup, "receipt.json")) as f:
            receipt = json.load(f)
        self.assertEqual(receipt["kind"], "zizarodudava-archive-backup")
        listed = {entry["path"]: entry["sha256"] for entry in receipt["files"]}
        self.assertIn("index.json", listed)
        for asset in sealed.values():
            self.assertIn(f"assets/{asset['id']}/package.qvn", listed)
        for path, digest in listed.items():
            self.assertEqual(sha256_of(os.path.join(backup, path)), digest, path)
        with open(os.path.join(backup, "index.json")) as f:
            self.assertEqual({a["id"] for a in json.load(f)["assets"]}, {a["id"] for a in sealed.values()})

        # Deleted through its tile's menu, then brought back by the restore.
        gone = sealed["note.txt"]
        self.tile_action("note.txt", "Delete")
        wait_for(lambda: self.click_button("Delete", within=".drawers-actions"))
        self.wait_for_notice("Removed from this Archive.")
        self.assertIsNone(self.asset(gone["id"]))
        self.click_button("Restore", within=".archive-tools")
        self.wait_for_notice("Restored 1 item. It is marked Restored — unsigned.")
        in_shelf = [a for a in self.catalogue()["assets"] if a["archiveId"] == shelf["id"]]
        self.assertEqual(sorted(a["sha256"] for a in in_shelf), sorted(a["sha256"] for a in sealed.values()))
        restored = next(a for a in in_shelf if a["sha256"] == gone["sha256"])
        self.assertEqual((restored["filename"], restored.get("origin")), ("note.txt", "backup-restore"))
        self.assertEqual(sorted(self.texts_of(".archive-tile-name")), ["kept.jpg", "note.txt"])
        titles = [r["title"] for r in self.dialog_requests()[-2:]]
        self.assertEqual(titles, ["Backup this Archive", "Restore an Archive backup"])

    def test_a_browser_backup_and_a_phone_transfer_are_imported_and_the_transfer_files_cleaned_up(self):
        records, packages = make_browser_zips.good_assets()
        zip_path = os.path.join(self.folder, "browser-backup.zip")
        with open(zip_path, "wb") as f:
            f.write(make_browser_zips.backup(records, packages))
        phone = os.path.join(self.folder, "phone")
        os.makedirs(phone)
        transfer = self.write_phone_transfer(phone, "IMG_0101", "IMG_0102")
        self.start_with([[zip_path], [transfer], True])
        before = {a["id"] for a in self.catalogue()["assets"]}
        libraries_before = {library["id"] for library in self.catalogue()["libraries"]}
        self.open_page("/archive")
        wait_for(lambda: self.text_of(".frame-backup-import") is not None)
        self.driver.run(RECORD_TEXTS, PROGRESS)

        self.click(".frame-backup-import")
        wait_for(lambda: (self.text_of(".archive-notice") or "").startswith("Imported"))
        from_browser = {a["id"] for a in self.catalogue()["assets"]} - before
        self.assertTrue({"a-1", "a-2"} <= from_browser)
        # The backup's own library came with its items, and the notice says where they went.
        made = [library["name"] for library in self.catalogue()["libraries"] if library["id"] not in libraries_before]
        self.assertEqual(len(made), 1)
        self.assertEqual(self.text_of(".archive-notice"),
                         f"Imported {len(from_browser)} items from the browser into the new library “{made[0]}”. "
                         "They are marked Imported — unsigned.")

        self.click(".frame-phone-import")
        self.wait_for_notice("Imported 2 files.")
        wait_for(lambda: os.listdir(phone) == [])
        shown = self.shown()
        self.assertTrue(any(text.startswith("Importing ") and text.endswith(" of 2") for text in shown), shown)
        self.assertEqual(self.text_of(".frame-phone-import"), "Import from phone")
        confirm = self.dialog_requests()[-1]
        self.assertEqual(confirm["text"], CLEANUP_QUESTION)
        imported = [a for a in self.catalogue()["assets"] if a["id"] not in before | from_browser]
        self.assertEqual(sorted(a.get("title") for a in imported), ["IMG_0101", "IMG_0102"])
        # Each imported file is recorded with the account as having a copy on this computer.
        with urllib.request.urlopen(f"{self.backend}/__standin/log", timeout=10) as answer:
            calls = [entry["body"] for entry in json.loads(answer.read())
                     if (entry["method"], entry["path"]) == ("POST", "/rest/v1/rpc/record_mac_copies")]
        recorded = {digest for body in calls for digest in body["p_fingerprints"]}
        self.assertEqual(recorded, {a["sha256"] for a in imported})

    def write_phone_transfer(self, folder, *names):
        """The transfer file and its proofs, written by the project's own proof writer."""
        build = os.path.dirname(os.path.dirname(os.path.dirname(harness.PROGRAM)))
        tool = os.path.join(build, "tests", "phone_transfer", "write_phone_transfer")
        written = subprocess.run([tool, folder, *names], check=True, capture_output=True, text=True)
        return written.stdout.strip()


if __name__ == "__main__":
    harness.main(__doc__)
