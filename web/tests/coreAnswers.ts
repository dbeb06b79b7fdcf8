import type {
  AnchorPayload,
  Archive,
  Asset,
  CheckRow,
  Collection,
  ComparisonResult,
  DesktopDevice,
  Library,
  MediaInfo,
  PhoneImportResult,
  ProofExport,
  ReplacedSigningKey,
  SigningKeyStatus,
  Snapshot,
} from "../src/data/types";
import { archive, asset, collection, library, snapshot } from "./archiveFixtures";
import { comparison } from "./proofFixtures";

// The core's answers as the page tests' fake core plays them, one full answer per command. The window suite's
// contract test prints them (printCoreAnswers.ts) and checks that the real core answers the same keys and types.

export const DEVICE: DesktopDevice = { installId: "install-1", appVersion: "0.1.5", publicKey: `0x${"a1".repeat(20)}`,
                                       platform: "linux" };

export const KEY_STATUS: SigningKeyStatus = { address: `0x${"ab12cd34ef".repeat(4)}`, store: "protected" };

// A photo sealed with its dimensions.
export const SEALED: Asset = asset("sealed-1", "2026-12-14T10:00:00.000Z", { collectionId: "col-general",
                                                                              archiveId: "arc-welcome", width: 64,
                                                                              height: 48 });

export const MEDIA_INFO: MediaInfo = { filename: "harbour.jpg", byteSize: 1024, mediaKind: "image",
                                       mimeType: "application/octet-stream", width: 64, height: 48,
                                       localPath: "/home/u/harbour.jpg" };

export const ANCHOR_PAYLOAD: AnchorPayload = {
  assetHash: SEALED.sha256, manifestHash: "5f".repeat(32), manifest: "{}", ownerSignature: `0x${"c".repeat(130)}`,
  ownerAddress: `0x${"d".repeat(40)}`, packageId: SEALED.id, sealedAt: SEALED.sealedAt, mediaKind: "image", byteSize: 1024,
};

export const PROOF_EXPORT: ProofExport = { path: "/home/u/harbour.qvrproof", unlockKey: "k", link: "https://x/open/#key=k",
                                           mediaSha256: "ab".repeat(32), opensInBrowser: true,
                                           ownerAddress: `0x${"d".repeat(40)}` };

export const CHECK_ROWS: CheckRow[] = [
  { name: "File", status: "confirmed", detail: "The media matches." },
  { name: "Signature", status: "confirmed", detail: "Signed." },
];

export const PHONE_IMPORT: PhoneImportResult = { imported: ["a".repeat(64)], alreadyPresent: ["b".repeat(64)],
                                                 failed: [{ name: "clip.mov", reason: "r" }],
                                                 transferPaths: ["/tmp/qvn-transfer/files"] };

// Records as the core makes them (no description, accent or fields yet), then as the editor sheets leave them.
const NEW_LIBRARY: Library = library("lib-court", { name: "Court files", sortOrder: 1 });
const LIBRARY: Library = { ...NEW_LIBRARY, description: "Open matters", accent: "#D4A84B", monogram: "CF",
                           fields: [{ key: "Matter", value: "Smith v. Jones" }] };
const COLLECTION: Collection = collection("col-court", "lib-court");
const NEW_ARCHIVE: Archive = archive("arc-box", "col-court");
const ARCHIVE: Archive = { ...NEW_ARCHIVE, description: "Exhibits", accent: "#2D4657", fields: [{ key: "Shelf", value: "3" }] };

const SAMPLE: Asset = asset("sample", "2026-12-14T09:00:00.000Z", { origin: "welcome-sample", width: 64, height: 48 });
const CAPTIONED: Asset = { ...SEALED, title: "Harbour", description: "At dawn" };
const BROWSER_IMPORT: Asset = asset("a-1", "2026-10-01T00:00:00.000Z", { origin: "browser-import" });
const FROM_PHONE: Asset = asset("phone-1", "2026-12-14T11:00:00.000Z", { filename: "clip.bin", mediaKind: "document",
                                                                         title: "IMG_0101", source: "dizudavizez" });

const LISTING: Snapshot = snapshot({ libraries: [library("lib-home", { name: "Home" }), LIBRARY],
                                     collections: [COLLECTION], archives: [NEW_ARCHIVE, ARCHIVE],
                                     assets: [SAMPLE, CAPTIONED, BROWSER_IMPORT, FROM_PHONE] });

const REPLACED: ReplacedSigningKey = { address: `0x${"7".repeat(40)}`, previousAddress: KEY_STATUS.address,
                                       store: "protected" };

const COMPARISON: ComparisonResult = comparison();

export const coreAnswers: Record<string, unknown> = {
  list_local_archive: LISTING,
  archive_location: "/home/u/.local/share/zizarodudava/Archive",
  desktop_device: DEVICE,
  signing_key_status: KEY_STATUS,
  replace_signing_key: REPLACED,
  inspect_media: MEDIA_INFO,
  seal_media_file: SEALED,
  sign_anchor_payload: ANCHOR_PAYLOAD,
  create_library: NEW_LIBRARY,
  update_library: LIBRARY,
  delete_library: null,
  create_collection: COLLECTION,
  create_archive: NEW_ARCHIVE,
  update_archive: ARCHIVE,
  choose_archive_folder_for: { ...ARCHIVE, storageLocationId: "loc-usb", storagePath: "/media/u/USB" },
  set_archive_storage: ARCHIVE,
  move_assets_to_archive: [asset("exhibit", SEALED.sealedAt, { filename: "exhibit.pdf", mediaKind: "pdf",
                                                               collectionId: "col-court", archiveId: "arc-box" })],
  read_archive_tags: JSON.stringify({ [SEALED.id]: ["harbour"] }),
  update_archive_tags: JSON.stringify({ [SEALED.id]: ["harbour"] }),
  update_archive_asset_meta: CAPTIONED,
  delete_archive_asset: null,
  refresh_video_posters: 0,
  open_original_preview: `http://127.0.0.1:47631/p/${"a".repeat(32)}`,
  choose_suspect: { ...MEDIA_INFO, filename: "copy.jpg", localPath: "/home/u/copy.jpg" },
  compare_with_original: COMPARISON,
  export_qvrproof: PROOF_EXPORT,
  choose_qvrproof: "/home/u/harbour.qvrproof",
  verify_qvrproof: CHECK_ROWS,
  extract_qvrproof: "/home/u/Downloads/harbour.jpg",
  save_certificate_pdf: "/home/u/harbour certificate.pdf",
  backup_archive: "/home/u/Backups/Welcome",
  backup_archive_asset: "/home/u/Backups/harbour",
  restore_archive: 1,
  import_browser_backup: 1,
  pick_phone_transfer: 5,
  import_phone_transfer: PHONE_IMPORT,
  remove_transfer_files: 5,
  record_pending_anchor: { ...SEALED, anchorReference: `0x${"77".repeat(32)}` },
  verify_anchor: { ...SEALED, anchorReference: `0x${"77".repeat(32)}`, sealStatus: "anchored-polygon" },
};
