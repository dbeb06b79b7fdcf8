#!/usr/bin/env python3
"""A drive unmounted and mounted again under the running window: the Archive page learns of each as it happens,
with no move between pages (and a notice that the drive was away goes when it is back), and so does the tile menu's
list of Archives to move a file to.

The drive is a folder bind-mounted in a mount namespace of the test's own, which the program it starts shares; the
test is skipped where no such namespace can be made (it needs root, as CI has).

Usage: drives_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import ctypes
import os
import subprocess

import harness
import media
from harness import WindowTest, wait_for

CLONE_NEWNS = 0x00020000


def enter_private_mounts():
    """Puts this process, and so every program it starts, into a mount namespace of its own, nothing mounted here
    seen outside; answers why not when it cannot."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        return os.strerror(ctypes.get_errno())
    made_private = subprocess.run(["mount", "--make-rprivate", "/"], capture_output=True, text=True)
    return made_private.stderr.strip() if made_private.returncode != 0 else ""


class DrivesTest(WindowTest):
    with_backend = False

    @classmethod
    def setUpClass(cls):
        # Before the program starts, so that it sees what the test mounts.
        cls.refusal = enter_private_mounts()
        super().setUpClass()

    def setUp(self):
        if self.refusal:
            self.skipTest(f"no mount namespace of its own: {self.refusal}")

    def plug(self, backing, drive):
        subprocess.run(["mount", "--bind", backing, drive], check=True)

    def unplug(self, drive):
        subprocess.run(["umount", drive], check=True)

    def storage(self):
        return self.text_of(".archive-storage") or ""

    def test_the_pages_follow_a_drive_unmounted_and_mounted_again(self):
        backing = os.path.join(self.folder, "backing")
        drive = os.path.join(self.folder, "Field Drive")
        os.makedirs(backing)
        os.makedirs(drive)
        self.plug(backing, drive)
        self.addCleanup(subprocess.run, ["umount", drive], capture_output=True)
        photo = media.make_jpeg(os.path.join(self.folder, "photo.jpg"))
        field_photo = media.make_jpeg(os.path.join(self.folder, "field.jpg"), colour="0x3a931f")
        backups = os.path.join(self.folder, "backups")
        self.restart(dialogs=[[photo, field_photo], [drive], [backups]])
        collection = self.invoke("create_collection", {"name": "Drives", "libraryId": None})
        field = self.invoke("create_archive", {"name": "Field", "collectionId": collection["id"]})
        studio = self.invoke("create_archive", {"name": "Studio", "collectionId": collection["id"]})
        self.assertEqual(self.invoke("select_media_many"), [photo, field_photo])
        for path, archive in ((photo, studio), (field_photo, field)):
            self.invoke("seal_media_file", {"path": path, "collectionId": collection["id"], "collectionName": "Drives",
                                            "archiveId": archive["id"]})
        self.invoke("choose_archive_folder_for", {"archiveId": field["id"]})

        self.open_page(f"/archive?archive={field['id']}")
        wait_for(lambda: "Field Drive" in self.storage())
        self.assertNotIn("Not connected", self.storage())
        wait_for(lambda: (self.text_of(".archive-line") or "").endswith(" on Field Drive"))
        self.assertRegex(self.text_of(".archive-line"), r"^1 Quorvaneed · \d+ B on Field Drive$")

        self.unplug(drive)
        wait_for(lambda: "Not connected" in self.storage())
        self.assertTrue(self.click_button("Backup", ".archive-tools"))
        wait_for(lambda: self.text_of(".archive-notice") == "This Archive's drive is not connected.")
        self.review_shot("drive-away")
        self.plug(backing, drive)
        wait_for(lambda: "Not connected" not in self.storage())
        wait_for(lambda: self.text_of(".archive-notice") is None)

        # The menu of a file in another Archive offers the Archive on the drive only while the drive is there.
        self.open_page(f"/archive?archive={studio['id']}")
        wait_for(lambda: self.text_of(".archive-tile-name") == "photo.jpg")
        self.unplug(drive)
        self.click('button[aria-label="Actions for photo.jpg"]')
        wait_for(lambda: self.click_button("Move to Archive", within=".archive-menu"))
        target = "return [...document.querySelectorAll('.archive-menu-targets button')].find(b => b.textContent.includes('Field'))"
        wait_for(lambda: self.driver.run(target + "?.disabled") is True)
        self.assertTrue(self.driver.run(target + "?.textContent").endswith("Field · drive not connected"))
        self.plug(backing, drive)
        wait_for(lambda: self.driver.run(target + "?.disabled") is False)
        self.assertTrue(self.driver.run(target + "?.textContent").endswith("Field"))


if __name__ == "__main__":
    harness.main(__doc__)
