#!/usr/bin/env python3
"""The proof studio in the real window against the real core.

Usage: proof_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import os
import urllib.parse

import harness
import media
from harness import WindowTest, wait_for
from sealed import clipboard_holding, device_ids, export_rows, seal_chosen_file

CONTROL = "\ue009"
PROOF_PAGE = "https://proofs.example/open/"
MINIMUM_WINDOW = {"width": 1100, "height": 720}

# What keeps the element from being read whole once scrolled into view: an edge outside the viewport or cut by a
# scrolling or clipping ancestor, or a part of it under another element.
HIDDEN_PARTS = """
const element = arguments[0];
element.scrollIntoView({block: 'nearest', inline: 'nearest'});
const r = element.getBoundingClientRect();
const hidden = [];
if (r.left < 0 || r.top < 0 || r.right > window.innerWidth || r.bottom > window.innerHeight) hidden.push('viewport');
for (let a = element.parentElement; a !== null; a = a.parentElement) {
  if (getComputedStyle(a).overflow === 'visible') continue;
  const b = a.getBoundingClientRect();
  if (r.left < b.left - 0.5 || r.right > b.right + 0.5 || r.top < b.top - 0.5 || r.bottom > b.bottom + 0.5)
    hidden.push('clipped by ' + a.className);
}
for (const [x, y] of [[r.left + 1, r.top + 1], [r.right - 1, r.top + 1], [r.left + 1, r.bottom - 1],
                      [r.right - 1, r.bottom - 1], [(r.left + r.right) / 2, (r.top + r.bottom) / 2]]) {
  const top = document.elementFromPoint(x, y);
  if (top !== null && !element.contains(top)) hidden.push('covered by ' + top.className);
}
// Fixed elements that let the pointer through are not found by point; their boxes are compared (an edge shared
// to within half a pixel is no cover).
for (const other of document.querySelectorAll('body *')) {
  if (getComputedStyle(other).position !== 'fixed' || other.contains(element)) continue;
  const o = other.getBoundingClientRect();
  if (o.left < r.right - 0.5 && r.left < o.right - 0.5 && o.top < r.bottom - 0.5 && r.top < o.bottom - 0.5)
    hidden.push('covered by ' + other.className);
}
return hidden;
"""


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

    def test_a_proof_sent_from_the_inspector_opens_with_its_pasted_link_checks_and_gives_back_the_original(self):
        made = media.make_jpeg(os.path.join(self.folder, "harbour.jpg"), colour="0x2e8b57")
        proof = os.path.join(self.folder, "sent", "harbour.qvrproof")
        extracted = os.path.join(self.folder, "received", "harbour original.jpg")
        os.makedirs(os.path.dirname(proof))
        os.makedirs(os.path.dirname(extracted))
        # In order: the file chosen for sealing, Send proof's save, the proof chosen in the studio, the extraction's
        # save.
        self.env["ZD_TEST_PROOF_PAGE_URL"] = PROOF_PAGE
        self.restart(dialogs=[[made], [proof], [proof], [extracted]])
        self.sign_in("sender@example.com")
        try:
            asset = seal_chosen_file(self, made)

            # Send proof from the Archive inspector, in a window at its minimum size: the result is read whole.
            self.driver.call("POST", "/window/rect", MINIMUM_WINDOW)
            self.open_page(f"/archive?asset={urllib.parse.quote(asset['id'])}")
            wait_for(lambda: self.text_of(".inspector-name") == asset["filename"])
            wait_for(lambda: self.click_button("Send proof", within=".inspector-send"))
            wait_for(lambda: len(self.texts_of(".inspector-send-result .inspector-secret")) == 2)
            link, password = self.texts_of(".inspector-send-result .inspector-secret")
            for secret in self.driver.run("return [...document.querySelectorAll(arguments[0])]",
                                          ".inspector-send-result .inspector-secret, .inspector-send-result p"):
                self.assertEqual(self.driver.run(HIDDEN_PARTS, secret), [])
            self.assertEqual(link, f"{PROOF_PAGE}#key={password}")
            saved_line = self.texts_of(".inspector-send-result p")[0]
            self.assertTrue(saved_line.startswith(f"Proof saved to {proof}. Signed by "), saved_line)
            owner = saved_line.rsplit("Signed by ", 1)[1].rstrip(".")
            self.assertTrue(os.path.getsize(proof) > os.path.getsize(made))
            save = self.dialog_requests()[-1]
            self.assertEqual((save["kind"], save["title"], save["defaultName"]),
                             ("save", "Send proof", "harbour.qvrproof"))

            # The export is recorded at the backend as a proof package, against the seal's record.
            wait_for(lambda: len(export_rows(self, asset)[1]) == 1)
            seals, exports = export_rows(self, asset)
            self.assertEqual(len(seals), 1)
            self.assertEqual(seals[0]["sha256"], asset["sha256"].lower())
            self.assertEqual(seals[0]["byte_size"], os.path.getsize(made))
            self.assertEqual(exports[0]["export_kind"], "proof_package")
            self.assertIsNone(exports[0]["package_sha256"])
            self.assertEqual(exports[0]["user_id"], seals[0]["user_id"])
            self.assertIn(exports[0]["device_id"], device_ids(self))

            # The receiver opens it in the Proof Studio, pasting the whole link into the password field.
            self.open_page("/proof-studio")
            wait_for(lambda: self.click_button("Choose a .qvrproof file", within=".proof-open"))
            wait_for(lambda: self.text_of(".proof-open .proof-path") == proof)
            self.type_into(".proof-open input[name=password]", "not-the-password")
            self.assertTrue(self.click_button("Open and check", within=".proof-open"))
            wait_for(lambda: self.text_of(".proof-open .proof-error")
                     == "The unlock key does not open this proof package.")
            self.assertEqual(self.texts_of(".proof-rows li"), [])
            self.click(".proof-open input[name=password]")
            with clipboard_holding(link):
                self.press_keys(CONTROL, "a")
                self.press_keys(CONTROL, "v")
                wait_for(lambda: self.driver.run(
                    "return document.querySelector('.proof-open input[name=password]').value") == password)
            self.assertTrue(self.click_button("Open and check", within=".proof-open"))
            wait_for(lambda: len(self.texts_of(".proof-rows li")) == 3)
            self.assertEqual(self.texts_of(".proof-rows li"), [
                "File — confirmed. Decrypted media matches the fingerprint recorded in this package.",
                f"Signature — confirmed. Signature recovers to {owner}.",
                "Public record — absent. This package has no ledger transaction hash.",
            ])
            self.review_shot("proof-studio")

            self.assertTrue(self.click_button("Extract original", within=".proof-open"))
            wait_for(lambda: f"Original saved to {extracted}." in self.text_of(".proof-open"))
            with open(made, "rb") as original, open(extracted, "rb") as copy:
                self.assertEqual(copy.read(), original.read())
            self.assertEqual(self.dialog_requests()[-1]["title"], "Extract original")
        finally:
            self.forget_session()


if __name__ == "__main__":
    harness.main(__doc__)
