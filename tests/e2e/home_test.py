#!/usr/bin/env python3
"""Sign-in, welcome and home in the real window: the session kept in the keyring across a restart and out of
the view's files, the welcome readout, the first listing on home, a library made in the editor sheet, a film card
whose file opens in the desktop's default application.

Usage: home_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import json
import os

import harness
from harness import WindowTest, wait_for
from media import make_pdf


def install_recording_handler(data_home, config_home, mime_type, record):
    """Makes a desktop application that marks `record`.started, then a second later (a viewer takes a moment to
    open its file) copies the file it is started with beside `record` and writes its path to `record`; the default
    for `mime_type` in these XDG folders (as src/platform/linux/testing/recording_handler does for the core's
    tests)."""
    applications = os.path.join(data_home, "applications")
    os.makedirs(applications, exist_ok=True)
    program = os.path.join(applications, "zd-record.sh")
    with open(program, "w") as f:
        f.write(f"#!/bin/sh\n: > '{record}.started'\nsleep 1\ncp \"$1\" '{record}.file'\nprintf '%s\\n' \"$1\" > '{record}.part'\n"
                f"mv '{record}.part' '{record}'\n")
    os.chmod(program, 0o700)
    with open(os.path.join(applications, "zd-record.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Record\nExec={program} %f\nMimeType={mime_type};\n"
                "Terminal=false\n")
    with open(os.path.join(config_home, "mimeapps.list"), "w") as f:
        f.write(f"[Default Applications]\n{mime_type}=zd-record.desktop\n")


class HomeTest(WindowTest):
    @classmethod
    def start(cls, dialogs=None):
        # GIO reads the default applications from the XDG folders the program starts with, and the core seals only
        # files the user chose: both are ready before every start.
        cls.pdf = os.path.join(cls.folder, "exhibit.pdf")
        cls.record = os.path.join(cls.folder, "opened.txt")
        if not os.path.exists(cls.pdf):
            make_pdf(cls.pdf)
            install_recording_handler(cls.env["XDG_DATA_HOME"], cls.env["XDG_CONFIG_HOME"], "application/pdf",
                                      cls.record)
        super().start([[cls.pdf]] if dialogs is None else dialogs)

    def test_sign_in_survives_a_restart_and_keeps_its_tokens_out_of_the_views_files(self):
        self.sign_in("alice@example.com")
        stored = json.loads(self.session())
        tokens = [stored["access_token"], stored["refresh_token"]]
        # Home marks the first run done in local storage once it shows; the session never goes there.
        wait_for(lambda: self.driver.run("return Object.keys(localStorage)") == ["quorvane_onboarded"])

        self.restart()
        self.open_page("/archive")
        wait_for(lambda: self.driver.run("return document.querySelector('.archive-stage') !== null"))
        self.assertEqual(self.url(), harness.ORIGIN + "/archive")

        for root in (self.env["XDG_DATA_HOME"], self.env["XDG_CACHE_HOME"], self.env["XDG_CONFIG_HOME"]):
            for folder, _, files in os.walk(root):
                for name in files:
                    path = os.path.join(folder, name)
                    if "keyrings" in path:
                        continue
                    with open(path, "rb") as f:
                        content = f.read()
                    for token in tokens:
                        self.assertNotIn(token.encode(), content, path)

        # The session's items go with a sign-out; the page's own sign-out is the frame's, so remove them here.
        self.forget_session()
        self.assertIsNone(self.session())

    def test_welcome_then_home(self):
        self.open_page("/welcome")
        self.wait_for_page("/login")
        email = "bob@example.com"
        self.type_into("input[name=email]", email)
        self.click("button[type=button]")
        wait_for(lambda: self.standin_code(email) is not None)
        self.type_into("input[name=code]", self.standin_code(email))
        self.review_shot("login")
        self.click("button[type=submit]")
        self.wait_for_page("/home")

        self.open_page("/welcome")
        readout = "return [...document.querySelectorAll('.home-readout div')].map(r => [r.children[0].textContent, r.children[1].textContent])"
        wait_for(lambda: len(self.driver.run(readout)) == 4)
        rows = self.driver.run(readout)
        self.assertEqual(rows[0], ["Archive", "Local Archive"])
        self.assertEqual(rows[1][0], "Location")
        self.assertTrue(rows[1][1].startswith(self.env["XDG_DATA_HOME"]), rows[1][1])
        self.assertEqual(rows[2:], [["Account", email], ["This computer", "Registered"]])
        self.review_shot("welcome")
        self.assertEqual(self.driver.run("return document.querySelector('.home-frame-slot').textContent"), "ZizaroduDava")
        self.assertEqual(self.driver.run("return localStorage.getItem('quorvane_onboarded')"), "desktop")

        entries = self.driver.run("return history.length")
        self.click(".home-welcome .home-button-main")
        self.wait_for_page("/home")
        self.assertEqual(self.driver.run("return history.length"), entries + 1)
        # The first listing holds the welcome sample.
        wait_for(lambda: self.driver.run("return document.querySelector('.home-hero h1')?.textContent") == "1 Quorvaneed")
        self.assertIn(" · Sample · ", self.driver.run("return document.querySelector('.home-film-line').textContent"))
        # The sample's thumbnail, lazily loaded, shows in the film card and the cabinet's mosaic.
        loaded = "return [...document.querySelectorAll(arguments[0])].map(i => i.complete && i.naturalWidth > 0)"
        wait_for(lambda: self.driver.run(loaded, "img.home-film-thumb, img.home-mosaic-cell") == [True, True])
        self.review_shot("home")
        self.assertIsNone(self.driver.run("return document.querySelector('.home-failure')"))

    def test_a_library_made_in_the_sheet_and_a_film_card_opening_its_file(self):
        self.sign_in("carol@example.com")
        made = []
        try:
            self.open_page("/home")
            wait_for(lambda: self.text_of(".home-hero h1") is not None)

            self.assertTrue(self.click_button("New library", ".home-shelves"))
            wait_for(lambda: self.text_of("[role=dialog][aria-label='New library']") is not None)
            self.type_into("[role=dialog] input[name=name]", "  Court   files ")
            self.type_into("[role=dialog] [name=description]", "Open matters")
            self.assertTrue(self.click_button("Save", "[role=dialog]"))
            wait_for(lambda: self.text_of("[role=dialog]") is None)
            wait_for(lambda: "Court files" in self.texts_of(".home-cabinet-name"))
            libraries = [lib for lib in self.invoke("list_local_archive")["libraries"] if lib["name"] == "Court files"]
            self.assertEqual(len(libraries), 1)
            self.assertEqual(libraries[0]["description"], "Open matters")
            made.append(("delete_library", {"libraryId": libraries[0]["id"]}))

            # A sealed PDF's film card leads to its inspector, whose "Open file" hands the checked plain copy to
            # the default application for PDFs.
            pdf = self.pdf
            self.assertEqual(self.invoke("select_media_many"), [pdf])
            catalogue = self.invoke("list_local_archive")
            sample = next(a for a in catalogue["assets"] if a["origin"] == "welcome-sample")
            collection = next(c for c in catalogue["collections"] if c["id"] == sample["collectionId"])
            sealed = self.invoke("seal_media_file", {"path": pdf, "collectionId": collection["id"],
                                                     "collectionName": collection["name"],
                                                     "archiveId": sample["archiveId"]})
            made.append(("delete_archive_asset", {"assetId": sealed["id"]}))
            self.open_page("/home")
            open_card = """
                const card = [...document.querySelectorAll('.home-film-card')]
                    .find(c => c.querySelector('.home-film-name')?.textContent === arguments[0]);
                card?.click();
                return card !== undefined;"""
            wait_for(lambda: self.driver.run(open_card, "exhibit.pdf"))
            self.assertEqual(self.url(), harness.ORIGIN + f"/archive?archive={sealed['archiveId']}&asset={sealed['id']}")
            wait_for(lambda: self.text_of(".inspector-name") == "exhibit.pdf")
            # A listing while the application starts leaves the plain copy just handed over: it still finds it.
            for leftover in (self.record, self.record + ".file", self.record + ".started"):
                if os.path.exists(leftover):
                    os.remove(leftover)
            wait_for(lambda: self.click_button("Open file", ".inspector-asset"))
            wait_for(lambda: os.path.exists(self.record + ".started"))
            self.invoke("list_local_archive")
            wait_for(lambda: os.path.exists(self.record))
            with open(self.record) as f:
                opened = f.read().strip()
            self.assertNotEqual(opened, pdf)
            self.assertTrue(opened.startswith(self.env["XDG_DATA_HOME"]), opened)
            self.assertEqual(os.path.basename(os.path.dirname(opened)), sealed["id"])
            self.assertEqual(os.path.basename(opened), "exhibit.pdf")
            with open(self.record + ".file", "rb") as copy, open(pdf, "rb") as original:
                self.assertEqual(copy.read(), original.read())
        finally:
            # The other tests meet the first listing: only the welcome sample.
            for command, args in made:
                self.invoke(command, args)
            self.forget_session()


if __name__ == "__main__":
    harness.main(__doc__)
