#!/usr/bin/env python3
"""The app frame in the real window: the real keyring's key line, the palette by keyboard (a jump to each page), a
signing-key replacement through the native confirmation, sign-out, and no sign-out in a build without a backend.

Usage: frame_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import harness
from harness import WindowTest, wait_for


CONTROL, ENTER = "\uE009", "\uE007"
KEY_LINE_SUFFIX = " · Keyring, this computer only"


class FrameTest(WindowTest):
    def key_line(self):
        wait_for(lambda: self.text_of(".frame-key-line") is not None)
        return self.text_of(".frame-key-line")

    def jump(self, filter_text, path, shot=False):
        """Opens the palette with Control-K, filters it and takes the first entry left with Enter."""
        self.press_keys(CONTROL, "k")
        wait_for(lambda: self.driver.run("return document.activeElement?.className") == "frame-palette-filter")
        if shot:
            self.review_shot("palette")
        self.type_into(".frame-palette-filter", filter_text + ENTER)
        self.wait_for_page(path)
        self.assertIsNone(self.text_of("[role=dialog][aria-label=Commands]"))

    def test_the_frame_with_the_real_keyring_palette_and_sign_out(self):
        email = "frame@example.com"
        self.sign_in(email)
        try:
            self.open_page("/archive")
            wait_for(lambda: self.text_of(".archive-stage") is not None)
            wait_for(lambda: self.text_of(".frame-account-email") == email)
            # The registration made this computer's signing key in the keyring; a new frame reads it from there.
            wait_for(lambda: len(self.standin_rows("qvd_devices")) > 0)
            address = self.standin_rows("qvd_devices")[-1]["public_key"]
            self.open_page("/archive")
            wait_for(lambda: self.text_of(".frame-key-line") is not None)
            self.assertEqual(self.text_of(".frame-key-line"),
                             f"{address[:8]}…{address[-4:]} · Keyring, this computer only")

            # Control-K from the search field opens the palette; its filter and Enter jump to the proof studio.
            self.click("#archive-search")
            self.press_keys("\uE009", "k")
            wait_for(lambda: self.driver.run("return document.activeElement?.className") == "frame-palette-filter")
            self.type_into(".frame-palette-filter", "proof studio\uE007")
            self.wait_for_page("/proof-studio")
            self.assertIsNone(self.text_of("[role=dialog][aria-label=Commands]"))

            self.click(".frame-sign-out")
            self.wait_for_page("/login")
            self.assertIsNone(self.session())
        finally:
            self.forget_session()

    def test_the_palette_jumps_to_each_page(self):
        self.sign_in("palette@example.com")
        try:
            self.open_page("/archive")
            wait_for(lambda: self.text_of(".archive-stage") is not None)
            self.jump("certificate", "/certificate-studio")
            self.jump("proof studio", "/proof-studio")
            self.jump("home", "/home", shot=True)
            wait_for(lambda: self.text_of(".home-hero h1") is not None)
        finally:
            self.forget_session()

    def test_a_replaced_signing_key_after_the_native_confirmation(self):
        # The first replacement is declined in the confirmation, the second confirmed.
        self.restart(dialogs=[False, True])
        email = "keys@example.com"
        self.sign_in(email)
        try:
            # The frame registers this computer with its key for the account.
            self.open_page("/archive")
            wait_for(lambda: self.text_of(".frame-account-email") == email)
            # The registration makes the key; a new frame reads it.
            wait_for(lambda: self.invoke("signing_key_status") is not None)
            old = self.invoke("signing_key_status")["address"]
            self.open_page("/archive")
            wait_for(lambda: any(r["public_key"] == old for r in self.standin_rows("qvd_devices")))
            registered = self.standin_rows("qvd_devices")
            before = self.key_line()
            self.assertEqual(before, f"{old[:8]}…{old[-4:]}{KEY_LINE_SUFFIX}")

            self.click(".frame-key-replace")
            wait_for(lambda: len(self.dialog_requests()) == 1)
            wait_for(lambda: self.driver.run("return document.querySelector('.frame-key-replace')?.disabled") is False)
            self.assertEqual(self.key_line(), before)
            self.assertIsNone(self.text_of(".frame-key-message"))
            self.assertEqual(self.invoke("signing_key_status")["address"], old)

            self.click(".frame-key-replace")
            wait_for(lambda: self.key_line() != before)
            new = self.invoke("signing_key_status")["address"]
            self.assertNotEqual(new, old)
            self.assertEqual(self.key_line(), f"{new[:8]}…{new[-4:]}{KEY_LINE_SUFFIX}")
            self.assertIsNotNone(self.text_of(".frame-key-message[role=status]"))
            self.assertEqual([r["kind"] for r in self.dialog_requests()], ["confirm", "confirm"])
            # The stand-in sees this computer registered again: this account's row, now with the new key.
            wait_for(lambda: any(r["public_key"] == new for r in self.standin_rows("qvd_devices")))
            rows = self.standin_rows("qvd_devices")
            changed = [(was, now) for was, now in zip(registered, rows) if was != now]
            self.assertEqual(len(rows), len(registered))
            self.assertEqual(len(changed), 1, changed)
            was, now = changed[0]
            self.assertEqual((was["public_key"], now["public_key"]), (old, new))
            self.assertEqual((now["user_id"], now["install_id"]), (was["user_id"], was["install_id"]))
        finally:
            self.forget_session()



class FrameWithoutBackendTest(WindowTest):
    with_backend = False

    def test_no_sign_out_where_there_is_no_session(self):
        self.open_page("/archive")
        wait_for(lambda: self.text_of(".archive-stage") is not None)
        wait_for(lambda: self.text_of(".frame-key-line") is not None)
        self.assertEqual(self.driver.run("return document.querySelectorAll('.frame-sign-out').length"), 0)
        self.open_page("/home")
        wait_for(lambda: self.text_of(".home-menu-toggle") is not None)
        self.click(".home-menu-toggle")
        wait_for(lambda: self.text_of(".home-menu-drawer") is not None)
        self.assertEqual(self.driver.run("return document.querySelectorAll('.home-menu-sign-out').length"), 0)


if __name__ == "__main__":
    harness.main(__doc__)
