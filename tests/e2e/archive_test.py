#!/usr/bin/env python3
"""The Archive page in the real window against the real core: files chosen and dropped from outside (the
zd_drag_files tool beside the program drags them with XTest) sealed by the queue, their anchor, tags, caption
and delete, and the inspector's player on the local playback server.

Usage: archive_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import hashlib
import json
import os
import shutil
import subprocess
import urllib.request

import harness
import media
from harness import WindowTest, wait_for

PLAYER = "http://127.0.0.1:47631/"
DROP_POINT = (640, 600)  # on the web view, clear of the drag tool's source window at the screen's top left
CHOSEN = ("note.pdf", "picture.jpg", "spare.jpg", "tone.wav", "clip.webm")
DROPPED = "dropped.txt"

OPEN_NAMED_ROW = """
    const row = [...document.querySelectorAll(arguments[0])]
        .find(e => e.querySelector('.frame-tree-name')?.textContent === arguments[1]);
    if (row) row.click();
    return row !== undefined;"""

# Counts the queue's rows that are being sealed, at every change of the page, and keeps the highest count.
WATCH_SEALING = """
    window.__mostSealing = 0;
    const count = () => {
        const now = document.querySelectorAll(
            '.queue-row[data-state=checking], .queue-row[data-state=sealing]').length;
        window.__mostSealing = Math.max(window.__mostSealing, now);
    };
    window.__sealWatch?.disconnect();
    window.__sealWatch = new MutationObserver(count);
    window.__sealWatch.observe(document.body, {subtree: true, childList: true, attributes: true,
                                               attributeFilter: ['data-state']});"""

QUEUE_ROWS = """
    return [...document.querySelectorAll('.queue-row')].map(row => ({
        name: row.querySelector('.queue-name').textContent, state: row.dataset.state,
        shown: row.querySelector('.queue-state').textContent}));"""

# A yes or no, not the element: a tile removed while the answer travels would make the element reference stale.
TILE_SHOWN = """
    return [...document.querySelectorAll('.archive-tile')]
        .some(t => t.querySelector('.archive-tile-name')?.textContent === arguments[0]);"""

TILE_LINE = """
    const tile = [...document.querySelectorAll('.archive-tile')]
        .find(t => t.querySelector('.archive-tile-name')?.textContent === arguments[0]);
    return tile?.querySelector('.archive-tile-line')?.textContent ?? null;"""

# Media events do not bubble; a capturing listener on the document hears every player's.
WATCH_MEDIA = """
    window.__media = [];
    for (const type of ['loadedmetadata', 'playing', 'seeked', 'error'])
        document.addEventListener(type, e => {
            if (e.target.id === 'inspector-player') window.__media.push(type);
        }, true);"""

# Loads an image from the address and answers its width, or "error".
LOAD_IMAGE = """
    const done = arguments[arguments.length - 1];
    const image = new Image();
    image.onload = () => done(image.naturalWidth);
    image.onerror = () => done('error');
    image.src = arguments[0];"""

# Reads the address from script, which only a CORS-enabled scheme allows: "read" or "refused".
READ_ADDRESS = """
    const done = arguments[arguments.length - 1];
    fetch(arguments[0]).then(() => done('read'), () => done('refused'));"""

PLAYER_STATE = """
    const player = document.getElementById('inspector-player');
    return player && {tag: player.tagName, src: player.src, readyState: player.readyState, paused: player.paused,
                      currentTime: player.currentTime, duration: player.duration,
                      error: player.error && player.error.code, events: window.__media};"""


class ArchiveTest(WindowTest):
    sealed = None  # filename -> asset, once the files are sealed through the page

    def signed_in(self, email):
        if self.session() is None:
            self.sign_in(email)

    def standin_log(self):
        with urllib.request.urlopen(f"{self.backend}/__standin/log", timeout=10) as answer:
            return json.loads(answer.read())

    def open_welcome_archive(self):
        self.signed_in("seals@example.com")
        self.open_page("/archive")
        wait_for(lambda: self.driver.run(OPEN_NAMED_ROW, ".frame-tree-library", "Home"))
        wait_for(lambda: self.driver.run(OPEN_NAMED_ROW, ".frame-tree-archive", "Welcome"))
        wait_for(lambda: "/archive?archive=" in self.url())

    def archive_root(self):
        for parent, _, files in os.walk(self.folder):
            if "index.json" in files:
                return parent
        raise AssertionError("no index.json under the test's folders")

    def catalogue(self):
        return self.invoke("list_local_archive")

    def package_folder(self, asset_id):
        """The package folder of the asset under the XDG folders, or None."""
        for parent, folders, _ in os.walk(self.folder):
            if asset_id in folders and os.path.basename(parent) == "assets":
                return os.path.join(parent, asset_id)
        return None

    def real_click(self, xpath):
        """A click of the WebDriver's pointer, which the page takes as the user's own gesture."""
        found = self.driver.call("POST", "/element", {"using": "xpath", "value": xpath})
        self.driver.call("POST", f"/element/{next(iter(found.values()))}/click", {})

    def select_tile(self, name):
        wait_for(lambda: self.driver.run(TILE_SHOWN, name))
        self.driver.run("""
            const tile = [...document.querySelectorAll('.archive-tile')]
                .find(t => t.querySelector('.archive-tile-name')?.textContent === arguments[0]);
            tile.querySelector('.archive-hit').click();""", name)
        wait_for(lambda: self.text_of(".inspector-name") == name)

    def open_tile_menu(self, name):
        self.real_click(f"//div[contains(concat(' ', @class, ' '), ' archive-tile ')][.//span[@class='archive-tile-name'"
                        f" and text()='{name}']]//button[@class='archive-menu-button']")
        wait_for(lambda: self.driver.run("return document.querySelector('.archive-menu') !== null"))

    def seal_through_the_page(self):
        """Seals CHOSEN through the Archive page's chooser and DROPPED by a real drag, once per class; answers
        the catalogue's assets by filename."""
        cls = type(self)
        if cls.sealed is not None:
            return cls.sealed
        media_folder = os.path.join(self.folder, "media")
        os.makedirs(media_folder, exist_ok=True)
        made = {"note.pdf": media.make_pdf, "picture.jpg": media.make_jpeg, "tone.wav": media.make_wav,
                "clip.webm": media.make_webm, DROPPED: media.make_text,
                "spare.jpg": lambda path: media.make_jpeg(path, colour="0x933a1f")}
        paths = {name: make(os.path.join(media_folder, name)) for name, make in made.items()}
        self.restart(dialogs=[[paths[name] for name in CHOSEN]])
        self.open_welcome_archive()
        archive_id = self.url().split("archive=")[1].split("&")[0]

        self.driver.run(WATCH_SEALING)
        self.assertTrue(self.click_button("Choose files…", ".archive-drop"))
        wait_for(lambda: len(self.driver.run(QUEUE_ROWS)) == len(CHOSEN))
        wait_for(lambda: [row["state"] for row in self.driver.run(QUEUE_ROWS)] == ["sealed"] * len(CHOSEN), 90)
        self.assertEqual(self.driver.run("return window.__mostSealing"), 2)
        self.assertEqual([row["name"] for row in self.driver.run(QUEUE_ROWS)], list(CHOSEN))
        self.assertEqual(self.dialog_requests()[-1]["kind"], "open_many")

        drag = os.path.join(os.path.dirname(harness.PROGRAM), "zd_drag_files")
        subprocess.run([drag, str(DROP_POINT[0]), str(DROP_POINT[1]), paths[DROPPED]], check=True, timeout=60)
        wait_for(lambda: [row["name"] for row in self.driver.run(QUEUE_ROWS)][-1:] == [DROPPED])
        wait_for(lambda: self.driver.run(QUEUE_ROWS)[-1]["state"] == "sealed", 60)
        for row in self.driver.run(QUEUE_ROWS):
            self.assertEqual(row["shown"], "Quorvaneed — Local", row)

        assets = {a["filename"]: a for a in self.catalogue()["assets"] if a["filename"] in made}
        self.assertEqual(sorted(assets), sorted(made))
        for name, asset in assets.items():
            self.assertEqual(asset["archiveId"], archive_id, name)
            with open(paths[name], "rb") as f:
                self.assertEqual(asset["sha256"], hashlib.sha256(f.read()).hexdigest(), name)
            self.assertIsNotNone(self.package_folder(asset["id"]), name)
        cls.sealed = assets
        return assets

    def test_files_chosen_and_dropped_are_sealed_two_at_a_time_and_pending_their_anchor(self):
        sealed = self.seal_through_the_page()
        self.open_welcome_archive()
        # Each seal went to the relay, and the reference it answered is the one the catalogue keeps and shows.
        relayed = [entry["body"] for entry in self.standin_log() if entry["path"] == "/functions/v1/qvd-anchor"]
        self.assertEqual(len([body for body in relayed if "manifest_hash" in body]), len(sealed), relayed)
        ids = {asset["id"] for asset in sealed.values()}
        references = set()
        for asset in [a for a in self.catalogue()["assets"] if a["id"] in ids]:
            reference = asset["anchorReference"]
            self.assertRegex(reference or "", "^0x[0-9a-f]{64}$", asset["filename"])
            references.add(reference)
            shown = asset.get("title") or asset["filename"]
            wait_for(lambda: (self.driver.run(TILE_LINE, shown) or "").endswith("· Pending Anchor"))
        self.assertEqual(len(references), len(ids))
        self.driver.run("document.querySelector('.archive-title a')?.click()")
        wait_for(lambda: self.driver.run("return document.querySelector('.archive-library-level') !== null"))
        self.review_shot("archive-library-level")

    def test_tags_caption_and_delete_through_the_page(self):
        assets = self.seal_through_the_page()
        self.open_welcome_archive()
        note = assets["note.pdf"]

        self.select_tile("note.pdf")
        self.type_into("#asset-tag-input", "Evidence\ue007")
        wait_for(lambda: "#evidence ×" in self.texts_of(".inspector-tag"))
        self.assertEqual(json.loads(self.invoke("read_archive_tags")).get(note["id"]), ["evidence"])

        self.open_tile_menu("note.pdf")
        self.assertTrue(self.click_button("Add title & description", ".archive-menu"))
        wait_for(lambda: self.driver.run("return document.querySelector('[name=caption-title]') !== null"))
        self.type_into("[name=caption-title]", "Meeting notes")
        self.type_into("[name=caption-description]", "Signed on the day.")
        self.assertTrue(self.click_button("Save on certificate", ".drawers-panel"))
        wait_for(lambda: self.text_of(".drawers-panel") is None)
        wait_for(lambda: self.text_of(".inspector-name") == "Meeting notes")
        stored = next(a for a in self.catalogue()["assets"] if a["id"] == note["id"])
        self.assertEqual((stored.get("title"), stored.get("description")), ("Meeting notes", "Signed on the day."))

        spare = assets["spare.jpg"]
        folder = self.package_folder(spare["id"])
        self.open_tile_menu("spare.jpg")
        self.assertTrue(self.click_button("Delete", ".archive-menu"))
        wait_for(lambda: self.driver.run("return document.querySelector('.drawers-panel') !== null"))
        self.assertIn("Remove spare.jpg from this Archive?", self.text_of(".drawers-panel"))
        self.assertTrue(self.click_button("Delete", ".drawers-panel"))
        wait_for(lambda: not self.driver.run(TILE_SHOWN, "spare.jpg"))
        self.assertNotIn(spare["id"], [a["id"] for a in self.catalogue()["assets"]])
        self.assertFalse(os.path.exists(folder))

    def play_in_inspector(self, filename, tag):
        """Selects the sealed file's tile; answers the inspector player's state once it read the metadata from the
        local player."""
        self.seal_through_the_page()
        self.open_welcome_archive()
        self.driver.run(WATCH_MEDIA)
        self.select_tile(filename)
        wait_for(lambda: "loadedmetadata" in (self.driver.run(PLAYER_STATE) or {}).get("events", []), 30)
        state = self.driver.run(PLAYER_STATE)
        self.assertEqual(state["tag"], tag)
        self.assertTrue(state["src"].startswith(PLAYER + "p/"), state)
        return state

    def test_a_wav_preview_reaches_its_metadata_in_the_inspectors_player(self):
        state = self.play_in_inspector("tone.wav", "AUDIO")
        self.assertAlmostEqual(state["duration"], 1.0, delta=0.05)
        self.review_shot("archive-archive-level")

    def test_a_sealed_webm_plays_and_seeks_in_the_inspector(self):
        state = self.play_in_inspector("clip.webm", "VIDEO")
        # The length may arrive after the first metadata (Infinity reads as null here).
        wait_for(lambda: self.driver.run(PLAYER_STATE)["duration"] is not None)
        self.assertAlmostEqual(self.driver.run(PLAYER_STATE)["duration"], 4.0, delta=0.2)

        self.real_click("//div[@class='inspector-actions']/button[text()='Play']")
        wait_for(lambda: "playing" in self.driver.run(PLAYER_STATE)["events"], 30)
        started = self.driver.run(PLAYER_STATE)["currentTime"]
        wait_for(lambda: self.driver.run(PLAYER_STATE)["currentTime"] > started + 0.5, 30)
        self.assertIsNone(self.driver.run(PLAYER_STATE)["error"])

        self.driver.run("const p = document.getElementById('inspector-player'); p.pause(); p.currentTime = 3;")
        wait_for(lambda: "seeked" in self.driver.run(PLAYER_STATE)["events"], 30)
        self.assertAlmostEqual(self.driver.run(PLAYER_STATE)["currentTime"], 3.0, delta=0.15)

    def test_an_archive_opened_from_the_tree_shows_its_tile_and_the_tiles_inspector(self):
        self.signed_in("tree@example.com")
        try:
            sample = self.driver.run_async("""
                const done = arguments[arguments.length - 1];
                window.__bridge.invoke('list_local_archive').then(
                    c => done(c.assets.find(a => a.origin === 'welcome-sample')), e => done('failed: ' + e));""")
            shown = sample.get("title") or sample["filename"]
            self.open_page("/archive")
            click_named = """
                const row = [...document.querySelectorAll(arguments[0])]
                    .find(e => e.querySelector('.frame-tree-name')?.textContent === arguments[1]);
                if (row) row.click();
                return row !== undefined;"""
            wait_for(lambda: self.driver.run(click_named, ".frame-tree-library", "Home"))
            wait_for(lambda: self.driver.run(click_named, ".frame-tree-archive", "Welcome"))
            wait_for(lambda: "/archive?archive=" in self.url())
            wait_for(lambda: self.driver.run("""
                const tile = [...document.querySelectorAll('.archive-tile-name')].find(e => e.textContent === arguments[0]);
                tile?.closest('.archive-tile')?.querySelector('.archive-hit')?.click();
                return tile !== undefined;""", shown))
            wait_for(lambda: self.text_of(".inspector-name") == shown)
        finally:
            self.forget_session()

    def test_the_thumbnail_scheme_serves_the_archives_store_to_images_only(self):
        self.signed_in("thumbs@example.com")
        self.open_page("/archive")
        store = os.path.join(self.archive_root(), "thumbnails")
        os.makedirs(store, exist_ok=True)
        media.make_jpeg(os.path.join(store, "made-by-the-test.jpg"), size="40x30")
        shutil.copy(os.path.join(store, "made-by-the-test.jpg"), os.path.join(self.archive_root(), "secret.jpg"))
        os.symlink(os.path.join(self.archive_root(), "secret.jpg"), os.path.join(store, "linked.jpg"))

        # The version is the first 16 hex digits of the JPEG's SHA-256; other bytes under that name are refused.
        with open(os.path.join(store, "made-by-the-test.jpg"), "rb") as made:
            version = hashlib.sha256(made.read()).hexdigest()[:16]
        served = f"thumbnail://localhost/made-by-the-test?v={version}"
        self.assertEqual(self.driver.run_async(LOAD_IMAGE, served), 40)
        for refused in ("thumbnail://localhost/made-by-the-test?v=0123456789abcdef",
                        f"thumbnail://localhost/missing?v={version}", f"thumbnail://localhost/linked?v={version}",
                        f"thumbnail://localhost/..%2Fsecret?v={version}",
                        f"thumbnail://elsewhere/made-by-the-test?v={version}"):
            self.assertEqual(self.driver.run_async(LOAD_IMAGE, refused), "error", refused)
        self.assertEqual(self.driver.run_async(READ_ADDRESS, served), "refused")


if __name__ == "__main__":
    harness.main(__doc__)
