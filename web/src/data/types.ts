// The records the core answers, as the pages read them.
export interface MetaField {
  key: string;
  value: string;
}

export interface Library {
  id: string;
  name: string;
  description?: string;
  accent: string;
  monogram?: string;
  fields: MetaField[];
  createdAt: string;
  sortOrder: number;
}

export interface Collection {
  id: string;
  name: string;
  createdAt: string;
  libraryId?: string;
  description?: string;
  accent?: string;
  fields: MetaField[];
}

export interface Archive {
  id: string;
  name: string;
  collectionId: string;
  description?: string;
  accent?: string;
  fields: MetaField[];
  createdAt: string;
  sortOrder: number;
  storageLocationId?: string;
  storagePath?: string;
  originalsFolder?: string;
  driveOnline: boolean;
  storageWritable: boolean;
}

// Why a fresh seal is not anchored, or that its anchor is pending. Kept in the page's copy only.
export interface AnchorNote {
  state: "local" | "pending";
  reason: string;
}

export interface Asset {
  id: string;
  collectionId: string;
  archiveId?: string;
  filename: string;
  byteSize: number;
  mediaKind: string;
  mimeType: string;
  sha256: string;
  sealedAt: string;
  sealStatus: string;
  anchorReference: string | null;
  width?: number;
  height?: number;
  durationSeconds?: number | null;
  thumbnailDataUrl: string | null;
  localPath?: string;
  origin?: string;
  source?: string;
  title?: string;
  description?: string;
  sourcePath?: string;
  sourceVolume?: string;
  lastScan?: { checkedAt: string; status: string };
  phoneAnchorClaim?: string;
  anchorNote?: AnchorNote;
}

export interface Snapshot {
  version: number;
  libraries: Library[];
  collections: Collection[];
  archives: Archive[];
  assets: Asset[];
}

export interface MediaInfo {
  filename: string;
  byteSize: number;
  mediaKind: string;
  mimeType: string;
  width?: number;
  height?: number;
  durationSeconds?: number | null;
  localPath: string;
}

export interface AnchorPayload {
  assetHash: string;
  manifestHash: string;
  manifest: string;
  ownerSignature: string;
  ownerAddress: string;
  packageId: string;
  sealedAt: string;
  mediaKind: string;
  byteSize: number;
}

export interface DesktopDevice {
  installId: string;
  appVersion: string;
  publicKey: string;
  platform: string;
}

export interface SigningKeyStatus {
  address: string;
  store: string;
}

export interface ReplacedSigningKey {
  address: string;
  previousAddress: string;
  store: string;
}

export interface CheckRow {
  name: string;
  status: string;
  detail: string;
}

export interface ProofExport {
  path: string;
  unlockKey: string;
  link: string;
  mediaSha256: string;
  opensInBrowser: boolean;
  ownerAddress: string;
}

export interface ComparisonResult {
  match: boolean;
  expected: string;
  actual: string;
  originalOk: boolean;
  originalSha256: string;
  expectedSize: number;
  actualSize: number;
  firstDiff: number | null;
  originalPreview: string;
  suspectPreview: string;
  filename: string;
  suspectName: string;
  mediaKind: string;
  mimeType: string;
  sealedAt: string;
  sealStatus: string;
  note: string;
}

export interface PhoneImportResult {
  imported: string[];
  alreadyPresent: string[];
  failed: { name: string; reason: string }[];
  transferPaths: string[];
}

export interface AssetMoveProgress {
  assetId: string;
  filename: string;
  step: string;
  copied: number;
  total: number;
}

export interface ArchiveMoveProgress {
  archiveId: string;
  name: string;
  filename: string;
  step: string;
  done: number;
  total: number;
}

// Rounds of a proof's key derivation, which a proof may make last many minutes.
export interface ProofUnlockProgress {
  done: number;
  total: number;
}

export interface PhoneImportProgress {
  done: number;
  total: number;
  step: string;
}
