#!/usr/bin/env python3
"""The proof studio in the real window against the real core.

Usage: proof_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import os
import urllib.parse

import harness
from harness import WindowTest, wait_for


class ProofStudioTest(WindowTest):
    def test_proof_studio_compares_the_welcome_sample_with_itself_and_with_the_altered_sample(self):
        self.sign_in("proof@example.com")
        try:
            self.open_page("/proof-studio")
            wait_for(lambda: self.driver.run(
                "return [...document.querySelectorAll('.proof-base-entry')].some(b => b.textContent.includes('Sample'))"))
            sample = self.driver.run_async("""
                const done = arguments[arguments.length - 1];
                window.__bridge.invoke('list_local_archive').then(
                    c => done(c.assets.find(a => a.origin === 'welcome-sample').id), e => done('failed: ' + e));""")
            root = self.driver.run_async("""
                const done = arguments[arguments.length - 1];
                window.__bridge.invoke('archive_location').then(done, e => done('failed: ' + e));""")
            samples = os.path.join(root, "samples")
            original = os.path.join(samples, "welcome-original.jpg")
            with open(original, "rb") as f:
                same = f.read()
            with open(os.path.join(samples, "welcome-altered.jpg"), "rb") as f:
                altered = f.read()
            first_diff = next(i for i, (a, b) in enumerate(zip(same, altered)) if a != b)

            query = urllib.parse.urlencode({"asset": sample, "suspect": original})
            self.open_page(f"/proof-studio?{query}")
            wait_for(lambda: "Cryptographic comparison" in self.page_text())
            self.assertIn("Verified match", self.page_text())
            self.assertIn("64 of 64 hex characters match.", self.page_text())

            self.driver.run("[...document.querySelectorAll('button')].find(b => b.textContent === arguments[0]).click()",
                            "Try the altered sample")
            wait_for(lambda: "The files differ" in self.page_text())
            self.assertIn(f"First differing byte at offset {first_diff}. ", self.page_text())
        finally:
            self.forget_session()


if __name__ == "__main__":
    harness.main(__doc__)
