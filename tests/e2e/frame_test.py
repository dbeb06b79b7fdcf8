#!/usr/bin/env python3
"""The app frame in the real window: the real keyring's key line, the palette by keyboard, sign-out.

Usage: frame_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import harness
from harness import WindowTest, wait_for


class FrameTest(WindowTest):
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


if __name__ == "__main__":
    harness.main(__doc__)
