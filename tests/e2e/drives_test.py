#!/usr/bin/env python3
"""A drive unmounted and mounted again under the running window: the Archive page learns of each as it happens,
with no move between pages (and a notice that the drive was away goes when it is back), and so does the tile menu's
list of Archives to move a file to; a seal that failed while the drive was away is answered by a later one there, in
the rail and the Archive's status, and that seal's signing makes the key the rail then shows. Archives moved back off
the drive, one of them empty, leave it, once its place is forgotten, with only what the user put there. On screens of
1024 x 768, 1280 x 800 and 1920 x 1080, an error that says the drive is away (Send proof's, the Move drawer's) goes
when it comes back, and the Move drawer says nothing of moving while its folder is being chosen. A drive that holds
the Archive folder, pulled out while Home shows, is let go of at once.

The drive is a folder bind-mounted in a mount namespace of the test's own, which the program it starts shares; the
test is skipped where no such namespace can be made (it needs root, as CI has).

Usage: drives_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import ctypes
import json
import os
import subprocess

import harness
import media
from harness import RECORD_TEXTS, WindowTest, wait_for
from small_screen_test import OwnScreen

CLONE_NEWNS = 0x00020000
STORAGE_FOLDER = "ZizaroduDava Archive"
NO_KEY_YET = "No signing key yet. One is made on this computer when it first signs a seal or a proof."

# Whether the first element matching the selector lies whole inside the part of the inspector in view (to the pixel:
# scroll positions are whole pixels, layout is not).
IN_INSPECTOR_VIEW = """
const r = document.querySelector(arguments[0]).getBoundingClientRect();
const view = document.querySelector('.frame-inspector').getBoundingClientRect();
return r.top >= view.top - 1 && r.bottom <= view.bottom + 1;
"""


def enter_private_mounts():
    """Puts this process, and so every program it starts, into a mount namespace of its own, nothing mounted here
    seen outside; answers why not when it cannot."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        return os.strerror(ctypes.get_errno())
    made_private = subprocess.run(["mount", "--make-rprivate", "/"], capture_output=True, text=True)
    return made_private.stderr.strip() if made_private.returncode != 0 else ""


class OnADriveOfItsOwn(WindowTest):
    """A window test whose program shares the test's mount namespace, with a drive it can plug and unplug."""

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

    def drive_of_its_own(self):
        """A drive plugged in at "<folder>/Field Drive"; answers its backing folder and its mount point."""
        backing = os.path.join(self.folder, "backing")
        drive = os.path.join(self.folder, "Field Drive")
        os.makedirs(backing)
        os.makedirs(drive)
        self.plug(backing, drive)
        self.addCleanup(subprocess.run, ["umount", drive], capture_output=True)
        return backing, drive


class DrivesTest(OnADriveOfItsOwn):
    def test_the_pages_follow_a_drive_unmounted_and_mounted_again(self):
        backing, drive = self.drive_of_its_own()
        photo = media.make_jpeg(os.path.join(self.folder, "photo.jpg"))
        field_photo = media.make_jpeg(os.path.join(self.folder, "field.jpg"), colour="0x3a931f")
        later = [media.make_jpeg(os.path.join(self.folder, f"later-{n}.jpg"), colour=f"0x3a93{n}f") for n in range(2)]
        # A computer that never signed: the first seal the pages anchor makes the key.
        self.forget_signing_key()
        self.restart(dialogs=[[photo, field_photo], [drive], [drive], [later[0]], [later[1]]])
        collection = self.invoke("create_collection", {"name": "Drives", "libraryId": None})
        field = self.invoke("create_archive", {"name": "Field", "collectionId": collection["id"]})
        studio = self.invoke("create_archive", {"name": "Studio", "collectionId": collection["id"]})
        self.assertEqual(self.invoke("select_media_many"), [photo, field_photo])
        for path, archive in ((photo, studio), (field_photo, field)):
            self.invoke("seal_media_file", {"path": path, "collectionId": collection["id"], "collectionName": "Drives",
                                            "archiveId": archive["id"]})
        self.invoke("choose_archive_folder_for", {"archiveId": field["id"]})
        # An empty Archive on the drive too, and a file of the user's.
        empty = self.invoke("create_archive", {"name": "Empty", "collectionId": collection["id"]})
        self.invoke("choose_archive_folder_for", {"archiveId": empty["id"]})
        with open(os.path.join(backing, "notes.txt"), "w") as f:
            f.write("the user's")

        self.open_page(f"/archive?archive={field['id']}")
        wait_for(lambda: self.text_of(".frame-key-line") is not None)
        self.assertEqual(self.text_of(".frame-key-line"), NO_KEY_YET)
        wait_for(lambda: "Field Drive" in self.storage())
        self.assertNotIn("Not connected", self.storage())
        wait_for(lambda: (self.text_of(".archive-line") or "").endswith(" on Field Drive"))
        self.assertRegex(self.text_of(".archive-line"), r"^1 Quorvaneed · \d+ B on Field Drive$")

        self.unplug(drive)
        wait_for(lambda: "Not connected" in self.storage())
        self.assertTrue(self.click_button("Backup", ".archive-tools"))
        wait_for(lambda: self.text_of(".archive-notice") == "This Archive's drive is not connected.")
        # Said before a folder for the backup is asked for.
        self.assertNotIn("Backup this Archive", [r["title"] for r in self.dialog_requests()])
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

        # A file sealed while the drive is away fails; a later one, with the drive back, answers that failure in the
        # rail and in the Archive's status, and its signing makes the key, which the rail then shows.
        self.open_page(f"/archive?archive={field['id']}")
        wait_for(lambda: "Field Drive" in self.storage())
        self.unplug(drive)
        wait_for(lambda: "Not connected" in self.storage())
        self.assertTrue(self.click_button("Choose files…", ".archive-drop"))
        wait_for(lambda: self.text_of(".frame-queue-line") == "This Archive's drive is not connected.")
        self.assertEqual(self.texts_of(".archive-status span")[-1], "Failed 1")
        self.plug(backing, drive)
        wait_for(lambda: "Not connected" not in self.storage())
        self.assertTrue(self.click_button("Choose files…", ".archive-drop"))
        wait_for(lambda: self.texts_of(".queue-row[data-state=sealed]") != [])
        wait_for(lambda: self.text_of(".frame-queue-line") == "1 Quorvaneed")
        self.assertEqual(self.texts_of(".archive-status span")[-1], "Failed 0")
        wait_for(lambda: self.text_of(".frame-key-line") != NO_KEY_YET)
        address = self.invoke("signing_key_status")["address"]
        self.assertTrue(self.text_of(".frame-key-line").startswith(address[:8]))
        self.review_shot("drive-failure-answered")

        # Both Archives back on this computer (the empty one from its drawer): the drive names neither, and once its
        # place is forgotten it holds only what the user put there.
        self.invoke("set_archive_storage", {"archiveId": field["id"], "locationId": None})
        self.open_page(f"/archive?archive={empty['id']}")
        wait_for(lambda: self.click_button("Move Archive", ".archive-tools"))
        wait_for(lambda: self.click_button("Move back to this computer", "[role=dialog]"))
        wait_for(lambda: (self.text_of(".archive-notice") or "").startswith("Moved Empty back to this computer."))
        storage_root = os.path.join(backing, STORAGE_FOLDER)
        with open(os.path.join(storage_root, "archives.json")) as f:
            self.assertEqual(json.load(f)["archives"], [])
        self.assertEqual(sorted(os.listdir(storage_root)), ["archives.json", "archives.lock"])
        for location in self.invoke("list_storage_locations"):
            self.invoke("remove_storage_location", {"locationId": location["id"]})
        self.assertEqual(os.listdir(backing), ["notes.txt"])


def descriptors_on(device):
    """The program's open files and folders on the file system of `device`."""
    held = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") != harness.PROGRAM:
                continue
            for fd in os.listdir(f"/proc/{pid}/fd"):
                if os.stat(f"/proc/{pid}/fd/{fd}").st_dev == device:
                    held.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            continue
    return held


class ArchiveFolderOnADrive(OnADriveOfItsOwn):
    def test_a_pulled_drive_is_let_go_of_whatever_page_shows(self):
        drive = os.path.join(self.folder, "Archive Drive")
        os.makedirs(drive)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", drive], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", drive], capture_output=True)
        folder = os.path.join(drive, "Archive")
        os.makedirs(folder)
        device = os.stat(drive).st_dev
        self.restart(dialogs=[[folder]])
        self.assertEqual(self.invoke("choose_archive_folder"), folder)
        # Home lists nothing on a change of the drives: no command asks for the Archive folder there.
        self.open_page("/home")
        wait_for(lambda: self.text_of(".home-hero h1") is not None)
        # The first listing's work (the welcome sample sealed into the new folder) holds its own files a while.
        wait_for(lambda: descriptors_on(device) == [folder])

        # Pulled out, as the automounter then detaches it: the program's hold would keep it alive, unseen.
        subprocess.run(["umount", "-l", drive], check=True)
        wait_for(lambda: descriptors_on(device) == [])


class DriveErrorsOnAScreen(OwnScreen):
    """The checks, run on each screen below."""

    def shot(self, name):
        self.review_shot(f"drive-{self.SCREEN[0]}x{self.SCREEN[1]}-{name}")

    def test_an_error_about_the_drive_goes_when_the_drive_comes_back(self):
        backing, drive = self.drive_of_its_own()
        photo = media.make_jpeg(os.path.join(self.folder, "field.jpg"), colour="0x3a931f")
        # The last answer: a folder chooser cancelled.
        self.restart(dialogs=[[photo], [drive], None])
        collection = self.invoke("create_collection", {"name": "Drives", "libraryId": None})
        field = self.invoke("create_archive", {"name": "Field", "collectionId": collection["id"]})
        self.assertEqual(self.invoke("select_media_many"), [photo])
        asset = self.invoke("seal_media_file", {"path": photo, "collectionId": collection["id"],
                                                "collectionName": "Drives", "archiveId": field["id"]})
        self.invoke("choose_archive_folder_for", {"archiveId": field["id"]})
        self.open_page(f"/archive?archive={field['id']}&asset={asset['id']}")
        wait_for(lambda: self.text_of(".inspector-name") == "field.jpg")

        # Send proof, pressed while the drive is away.
        alert = ".inspector-send [role=alert]"
        self.unplug(drive)
        wait_for(lambda: "Not connected" in self.storage())
        self.assertTrue(self.click_button("Send proof", ".inspector-send"))
        wait_for(lambda: self.text_of(alert) == "This Archive's drive is not connected.")
        # Brought into view, also where the inspector holds more than the screen.
        wait_for(lambda: self.driver.run(IN_INSPECTOR_VIEW, alert))
        self.shot("send-proof-away")
        self.plug(backing, drive)
        wait_for(lambda: "Not connected" not in self.storage())
        wait_for(lambda: self.text_of(alert) is None)
        self.shot("send-proof-back")

        # The Move drawer's "Move back to this computer", the same.
        alert = "[role=dialog] [role=alert]"
        self.assertTrue(self.click_button("Move Archive", ".archive-tools"))
        wait_for(lambda: self.text_of("[role=dialog]") is not None)
        self.unplug(drive)
        wait_for(lambda: "Not connected" in (self.text_of("[role=dialog]") or ""))
        self.assertTrue(self.click_button("Move back to this computer", "[role=dialog]"))
        wait_for(lambda: self.text_of(alert) == "This Archive's drive is not connected.")
        self.shot("move-away")
        self.plug(backing, drive)
        wait_for(lambda: self.text_of(alert) is None)
        self.assertNotIn("Not connected", self.text_of("[role=dialog]"))
        self.shot("move-back")

        # While its folder is being chosen, the move is not said to run: a cancelled choice said nothing of moving.
        self.driver.run(RECORD_TEXTS, ".drawers-busy, .archive-move-status")
        asked = len(self.dialog_requests())
        self.assertTrue(self.click_button("Choose a drive and move this Archive", "[role=dialog]"))
        wait_for(lambda: len(self.dialog_requests()) == asked + 1)
        wait_for(lambda: self.click_button("Close", "[role=dialog]"))
        self.assertEqual(self.shown(), [])


class DriveErrorsAt1024(DriveErrorsOnAScreen, OnADriveOfItsOwn):
    SCREEN = (1024, 768)


class DriveErrorsAt1280(DriveErrorsOnAScreen, OnADriveOfItsOwn):
    SCREEN = (1280, 800)


class DriveErrorsAt1920(DriveErrorsOnAScreen, OnADriveOfItsOwn):
    SCREEN = (1920, 1080)


if __name__ == "__main__":
    harness.main(__doc__)
