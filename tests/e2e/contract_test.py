#!/usr/bin/env python3
"""The contract between the pages and the core: for every command whose answer the pages' fake core plays in the
page tests (web/tests/coreAnswers.ts, printed by web/tests/printCoreAnswers.ts), the real core's answer, with real
files sealed and a library made, has the same keys and the same types, so the fakes cannot drift from the core.

Usage: contract_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import json
import os
import subprocess
import sys

import harness
from harness import WindowTest
from media import make_jpeg, make_pdf

WEB = os.path.join(harness.HERE, "..", "..", "web")
sys.path.insert(0, os.path.join(harness.HERE, "..", "browser_zips"))
import make_browser_zips  # noqa: E402

# Keys whose value the contract lets be null where the other side holds a value (`| null` in web/src/data/types.ts).
NULLABLE = {"anchorReference", "thumbnailDataUrl", "durationSeconds", "firstDiff"}

# Tolerated: a record's empty `fields` list, which the fakes play as the page types have it, is left out by the core;
# the pages fill it in where they read it (normaliseSnapshot in data/snapshot.ts, the shelf model's `fields ?? []`).
ABSENT_WHEN_EMPTY = {"fields"}

# Arrays the core answers empty in this setup, each with its reason: (command, path) -> why.
EMPTY_HERE = {
    ("import_phone_transfer", "$.alreadyPresent"): "a first import of a fresh transfer finds nothing already present",
    ("import_phone_transfer", "$.failed"): "the suite's transfer writer writes only proofs that open",
}


def fake_answers():
    """The answer the fake core plays for each command, from the page tests' own fixtures."""
    tool = os.path.join(WEB, "node_modules", ".bin", "vite-node")
    printed = subprocess.run([tool, "tests/printCoreAnswers.ts"], cwd=WEB, check=True, capture_output=True, text=True)
    return json.loads(printed.stdout)


def kind(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, (int, float)):
        return "number"
    return {str: "string", list: "array", dict: "object"}[type(value)]


def differences(fake, real, path="$", empty_here=()):
    """Where `real` does not have the shape of `fake`: object key sets, array element shapes, value types;
    `empty_here` names the arrays the core may answer empty."""
    key = path.rsplit(".", 1)[-1]
    if kind(fake) != kind(real):
        if key in NULLABLE and "null" in (kind(fake), kind(real)):
            return []
        return [f"{path}: the fake plays {kind(fake)}, the core answers {kind(real)}"]
    if isinstance(fake, dict):
        found = []
        left_out = {name for name in fake.keys() - real.keys() if name in ABSENT_WHEN_EMPTY and fake[name] == []}
        if fake.keys() - left_out != real.keys():
            only_fake, only_real = sorted(fake.keys() - real.keys() - left_out), sorted(real.keys() - fake.keys())
            found.append(f"{path}: keys only in the fake {only_fake}, only in the core {only_real}")
        for name in sorted(fake.keys() & real.keys()):
            found += differences(fake[name], real[name], f"{path}.{name}", empty_here)
        return found
    if isinstance(fake, list):
        if path in empty_here and not real:
            return []
        if not fake or not real:
            return [f"{path}: an empty array ({len(fake)} played, {len(real)} answered) shows no element shape"]
        # Every element the core answers has the shape of one the fake plays, and every played shape occurs.
        found = []
        for index, element in enumerate(real):
            if all(differences(played, element) for played in fake):
                found.append(f"{path}[{index}]: no played element has its shape: "
                             + "; ".join(differences(fake[0], element, f"{path}[{index}]")))
        for index, played in enumerate(fake):
            if all(differences(played, element) for element in real):
                found.append(f"{path}[{index}] of the fake: the core answers no element of its shape")
        return found
    return []


class ContractTest(WindowTest):
    @classmethod
    def start(cls, dialogs=None):
        # The real answers come from real files: chosen, sealed, proved, backed up and restored as a user would.
        files = os.path.join(cls.folder, "files")
        cls.photo, cls.pdf = os.path.join(files, "harbour.jpg"), os.path.join(files, "exhibit.pdf")
        cls.suspect = os.path.join(files, "copy.jpg")
        cls.proof = os.path.join(files, "harbour.qvrproof")
        cls.backups, cls.drive = os.path.join(cls.folder, "backups"), os.path.join(cls.folder, "drive")
        cls.extracted, cls.certificate = os.path.join(files, "extracted.jpg"), os.path.join(files, "certificate.pdf")
        cls.browser_backup = os.path.join(files, "good-pages.zip")
        phone = os.path.join(cls.folder, "phone")
        cls.transfer = os.path.join(phone, "transfer.json")
        if not os.path.exists(files):
            for folder in (files, cls.backups, cls.drive):
                os.makedirs(folder)
            make_jpeg(cls.photo)
            make_pdf(cls.pdf)
            make_jpeg(cls.suspect, colour="0x933a1f")
            # The first of the browser backup fixtures is the good one, as the pages write it.
            name, data = next(make_browser_zips.fixtures())
            assert name == os.path.basename(cls.browser_backup), name
            with open(cls.browser_backup, "wb") as f:
                f.write(data)
            os.makedirs(phone)
            build = os.path.dirname(os.path.dirname(os.path.dirname(harness.PROGRAM)))
            tool = os.path.join(build, "tests", "phone_transfer", "write_phone_transfer")
            written = subprocess.run([tool, phone, "IMG_0101"], check=True, capture_output=True, text=True)
            assert written.stdout.strip() == cls.transfer, written.stdout
        super().start(dialogs if dialogs is not None else [
            [cls.photo, cls.pdf],        # select_media_many
            [cls.suspect],               # choose_suspect
            [cls.proof],                 # export_qvrproof
            [cls.proof],                 # choose_qvrproof
            [cls.extracted],             # extract_qvrproof
            [cls.certificate],           # save_certificate_pdf
            [cls.backups],               # backup_archive
            [cls.backups],               # backup_archive_asset
            [cls.backups],               # restore_archive
            [cls.drive],                 # choose_archive_folder_for
            True,                        # replace_signing_key
            [cls.browser_backup],        # import_browser_backup
            [cls.transfer],              # pick_phone_transfer
        ])

    def real_answers(self):
        """Each command's answer from the real core, called in the order of the dialog script."""
        real = {}

        def call(command, args=None):
            real[command] = self.invoke(command, args)
            return real[command]

        call("select_media_many")
        listed = self.invoke("list_local_archive")
        sample = next(a for a in listed["assets"] if a["origin"] == "welcome-sample")
        collection = next(c for c in listed["collections"] if c["id"] == sample["collectionId"])
        call("inspect_media", {"path": self.photo})
        target = {"collectionId": collection["id"], "collectionName": collection["name"],
                  "archiveId": sample["archiveId"]}
        photo = call("seal_media_file", {"path": self.photo, **target, "width": 64, "height": 48})
        pdf = self.invoke("seal_media_file", {"path": self.pdf, **target})
        # The device answer makes the signing key, as the pages' sealing path does.
        call("desktop_device")
        call("signing_key_status")
        call("sign_anchor_payload", {"assetId": photo["id"]})
        call("record_pending_anchor", {"assetId": photo["id"], "reference": "0x" + "77" * 32})
        token = json.loads(self.session())["access_token"]
        call("verify_anchor", {"assetId": photo["id"], "accessToken": token})

        library = call("create_library", {"name": "Court files"})
        spare = self.invoke("create_library", {"name": "Spare"})
        call("update_library", {"libraryId": library["id"], "name": "Court files", "description": "Open matters",
                                "accent": "#D4A84B", "monogram": "CF",
                                "fields": [{"key": "Matter", "value": "Smith v. Jones"}]})
        shelf = call("create_collection", {"name": "Smith", "libraryId": library["id"]})
        box = call("create_archive", {"name": "Box 1", "collectionId": shelf["id"]})
        call("update_archive", {"archiveId": box["id"], "name": "Box 1", "description": "Exhibits",
                                "accent": "#2D4657", "fields": [{"key": "Shelf", "value": "3"}]})
        call("move_assets_to_archive", {"assetIds": [pdf["id"]], "archiveId": box["id"]})
        call("update_archive_asset_meta", {"assetId": photo["id"], "title": "Harbour", "description": "At dawn"})
        call("update_archive_tags", {"assetId": photo["id"], "tags": ["harbour"], "merge": False})
        call("read_archive_tags")
        call("archive_location")
        call("open_original_preview", {"assetId": photo["id"]})
        call("refresh_video_posters")

        suspect = call("choose_suspect")
        call("compare_with_original", {"assetId": photo["id"], "suspectPath": suspect["localPath"],
                                       "suspectAssetId": None})
        exported = call("export_qvrproof", {"assetId": photo["id"]})
        chosen = call("choose_qvrproof")
        call("verify_qvrproof", {"path": chosen, "unlockKey": exported["unlockKey"]})
        call("extract_qvrproof", {"path": chosen, "unlockKey": exported["unlockKey"]})
        with open(self.pdf, "rb") as f:
            call("save_certificate_pdf", {"bytes": list(f.read()), "defaultName": "harbour certificate.pdf"})
        call("backup_archive", {"archiveId": sample["archiveId"]})
        call("backup_archive_asset", {"assetId": photo["id"]})
        call("restore_archive", {"archiveId": sample["archiveId"]})
        call("choose_archive_folder_for", {"archiveId": box["id"]})
        call("set_archive_storage", {"archiveId": box["id"], "locationId": None})
        call("replace_signing_key")
        call("import_browser_backup")
        call("pick_phone_transfer")
        call("import_phone_transfer")
        call("remove_transfer_files")
        call("delete_archive_asset", {"assetId": pdf["id"]})
        call("delete_library", {"libraryId": spare["id"]})
        # The listing last, with every kind of record in it.
        call("list_local_archive")
        return real

    def test_the_comparison_sees_drift(self):
        cases = [
            ({"a": 1, "b": "x"}, {"a": 2, "b": "y"}, []),
            ({"a": 1}, {"a": 1, "b": 2}, ["$: keys only in the fake [], only in the core ['b']"]),
            ({"a": 1}, {"a": "1"}, ["$.a: the fake plays number, the core answers string"]),
            ({"a": None}, {"a": 1}, ["$.a: the fake plays null, the core answers number"]),
            ({"firstDiff": None}, {"firstDiff": 3}, []),
            ({"fields": [], "id": "x"}, {"id": "y"}, []),
            ({"fields": [{"key": "k", "value": "v"}]}, {}, ["$: keys only in the fake ['fields'], only in the core []"]),
            ([{"a": 1}, {"a": 1, "b": 2}], [{"a": 3, "b": 4}, {"a": 5, "b": 6}],
             ["$[0] of the fake: the core answers no element of its shape"]),
            ([{"a": 1}], [], ["$: an empty array (1 played, 0 answered) shows no element shape"]),
            (True, 1, ["$: the fake plays boolean, the core answers number"]),
        ]
        for fake, real, expected in cases:
            with self.subTest(fake=fake, real=real):
                self.assertEqual(differences(fake, real), expected)
        self.assertEqual(differences({"failed": [{"name": "x"}]}, {"failed": []}, empty_here={"$.failed"}), [])

    def test_the_core_answers_with_the_keys_and_types_the_fakes_play(self):
        self.sign_in("contract@example.com")
        try:
            real = self.real_answers()
        finally:
            self.forget_session()
        with open(os.path.join(harness.ARTIFACTS, "contract-real-answers.json"), "w") as f:
            json.dump(real, f, indent=1)
        fakes = fake_answers()
        found = []
        for command, fake in sorted(fakes.items()):
            if command not in real:
                found.append(f"{command}: played by the fake, never called here")
                continue
            empty_here = {path for (name, path) in EMPTY_HERE if name == command}
            found += [f"{command} {d}" for d in differences(fake, real[command], empty_here=empty_here)]
        self.assertEqual(found, [], "\n".join(found))


if __name__ == "__main__":
    harness.main(__doc__)
