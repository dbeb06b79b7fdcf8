#!/usr/bin/env python3
"""The certificate studio in the real window against the real core.

Usage: certificate_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside
tests/desktop-session.sh.
"""

import datetime
import hashlib
import os
import subprocess

import harness
import media
from harness import WindowTest, wait_for
from sealed import device_ids, export_rows, seal_chosen_file

SAVE = ".certificate-inspector .certificate-save"
STATEMENT = ("This certificate records the cryptographic SHA-256 digest of the file at the stated UTC time. It does "
             "not attest physical scene truth or hardware state.")


def pdf_info(path):
    lines = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout.splitlines()
    return {name.strip(): value.strip() for name, _, value in (line.partition(":") for line in lines)}


def pdf_fonts(path):
    """(name, rest of the row) of each font pdffonts lists."""
    rows = subprocess.run(["pdffonts", path], capture_output=True, text=True, check=True).stdout.splitlines()[2:]
    return sorted((row.split()[0], " ".join(row.split()[1:])) for row in rows if row.strip())


def pdf_lines(path):
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True).stdout
    return [line.strip() for line in text.splitlines() if line.strip()]


class CertificateStudioTest(WindowTest):
    def test_save_certificate_writes_the_pdf_where_the_dialog_says_and_records_it_while_signed_in(self):
        made = media.make_pdf(os.path.join(self.folder, "lease.pdf"), "Lease of the boathouse")
        first = os.path.join(self.folder, "certificates", "lease certificate.pdf")
        second = os.path.join(self.folder, "certificates", "lease again.pdf")
        os.makedirs(os.path.dirname(first))
        # In order: the file chosen for sealing, a cancelled save, then two saves.
        self.restart(dialogs=[[made], None, [first], [second]])
        self.sign_in("certificates@example.com")
        try:
            asset = seal_chosen_file(self, made)
            self.open_page("/certificate-studio")
            wait_for(lambda: self.driver.run("""
                const button = [...document.querySelectorAll('.certificate-assets button')]
                    .find(b => b.querySelector('.certificate-asset-name')?.textContent === arguments[0]);
                button?.click();
                return button?.getAttribute('aria-current') === 'true';""", asset["filename"]))
            wait_for(lambda: asset["sha256"] in self.text_of(".certificate-stage"))

            # A cancelled save writes nothing and says nothing.
            asked = len(self.dialog_requests())
            self.click(SAVE)
            wait_for(lambda: len(self.dialog_requests()) == asked + 1 and self.text_of(SAVE) == "Save Certificate")
            self.assertIsNone(self.text_of(".certificate-notice"))
            self.assertEqual(os.listdir(os.path.dirname(first)), [])

            self.click(SAVE)
            wait_for(lambda: self.text_of(".certificate-notice") == f"Certificate saved to {first}.")
            save = self.dialog_requests()[-1]
            self.assertEqual((save["kind"], save["title"], save["defaultName"]),
                             ("save", "Save certificate", "lease certificate.pdf"))
            self.review_shot("certificate-studio")

            with open(first, "rb") as f:
                written = f.read()
            self.assertTrue(written.startswith(b"%PDF-"))
            info = pdf_info(first)
            self.assertEqual(info["Title"], "Certificate — lease.pdf")
            self.assertEqual(info["Subject"], "ZizaroduDava SHA-256 Quorvane certificate")
            self.assertEqual((info["Producer"], info["Creator"]), ("ZizaroduDava", "ZizaroduDava"))
            self.assertEqual(info["Pages"], "1")
            self.assertEqual(info["Page size"], "612 x 792 pts (letter)")
            sealed_at = datetime.datetime.fromisoformat(asset["sealedAt"].replace("Z", "+00:00"))
            lines = pdf_lines(first)
            catalogue = self.invoke("list_local_archive")
            collection = next(c["name"] for c in catalogue["collections"] if c["id"] == asset["collectionId"])
            # The record the sheet shows, on paper.
            self.assertEqual(lines[:16], [
                "ZIZARODUDAVA", "Certificate",
                "FILE NAME", "lease.pdf",
                "SHA-256", asset["sha256"].lower(),
                "QUORVANEED (UTC)", sealed_at.astimezone(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S UTC"),
                "COLLECTION", collection,
                "POLYGON ANCHOR", "Not anchored. The digest remains in this Archive.",
                "STATUS", "Quorvaneed — Local",
                "SIGNATURE", "Signed proof available from Send proof",
            ])
            self.assertEqual(" ".join(lines[16:]), STATEMENT)
            # The standard fonts by name, not embedded; a classic cross-reference table, no object streams.
            fonts = pdf_fonts(first)
            self.assertEqual([name for name, _ in fonts], ["Courier", "Helvetica", "Helvetica-Bold"])
            for name, row in fonts:
                self.assertRegex(row, r"^Type 1 WinAnsi no no no ", name)
            self.assertRegex(written, rb"\nxref\n0 \d+\n0000000000 65535 f")
            self.assertNotIn(b"/ObjStm", written)
            self.assertNotIn(b"/XRefStm", written)

            # One export row, naming the saved file's digest, against the seal's record.
            wait_for(lambda: len(export_rows(self, asset)[1]) == 1)
            seals, exports = export_rows(self, asset)
            self.assertEqual([s["sha256"] for s in seals], [asset["sha256"].lower()])
            self.assertEqual(exports[0]["export_kind"], "certificate_pdf")
            self.assertEqual(exports[0]["package_sha256"], hashlib.sha256(written).hexdigest())
            self.assertIn(exports[0]["device_id"], device_ids(self))

            # With the session gone the certificate is still saved, and the notice says why nothing was recorded.
            self.forget_session()
            self.click(SAVE)
            wait_for(lambda: (self.text_of(".certificate-notice") or "").startswith(f"Certificate saved to {second}."))
            self.assertTrue(self.text_of(".certificate-notice").endswith("Sign in to keep a record of this export."))
            self.assertEqual(pdf_info(second)["Title"], "Certificate — lease.pdf")
            self.assertEqual(len(export_rows(self, asset)[1]), 1)
        finally:
            self.forget_session()


class CertificateWithoutBackendTest(WindowTest):
    with_backend = False

    def test_a_build_without_a_backend_saves_the_certificate_and_asks_for_no_sign_in(self):
        made = media.make_pdf(os.path.join(self.folder, "deed.pdf"), "Deed of the orchard")
        saved = os.path.join(self.folder, "deed certificate.pdf")
        self.restart(dialogs=[[made], [saved]])
        asset = seal_chosen_file(self, made)
        self.open_page(f"/certificate-studio?asset={asset['id']}")
        wait_for(lambda: asset["sha256"] in (self.text_of(".certificate-stage") or ""))
        self.click(SAVE)
        wait_for(lambda: self.text_of(".certificate-notice") is not None)
        self.assertEqual(self.text_of(".certificate-notice"), f"Certificate saved to {saved}.")
        self.assertTrue(os.path.isfile(saved))


if __name__ == "__main__":
    harness.main(__doc__)
