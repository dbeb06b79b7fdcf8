#!/usr/bin/env python3
"""Sign-in, welcome and home in the real window: the session kept in the keyring across a restart and out of
the view's files, the welcome readout, the first listing on home.

Usage: home_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import json
import os

import harness
from harness import WindowTest, wait_for


class HomeTest(WindowTest):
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
        self.assertEqual(self.driver.run("return document.querySelector('.home-frame-slot').textContent"), "ZizaroduDava")
        self.assertEqual(self.driver.run("return localStorage.getItem('quorvane_onboarded')"), "desktop")

        entries = self.driver.run("return history.length")
        self.click(".home-welcome .home-button-main")
        self.wait_for_page("/home")
        self.assertEqual(self.driver.run("return history.length"), entries + 1)
        # The first listing holds the welcome sample.
        wait_for(lambda: self.driver.run("return document.querySelector('.home-hero h1').textContent") == "1 Quorvaneed")
        self.assertIn(" · Sample · ", self.driver.run("return document.querySelector('.home-film-line').textContent"))
        self.assertIsNone(self.driver.run("return document.querySelector('.home-failure')"))


if __name__ == "__main__":
    harness.main(__doc__)
