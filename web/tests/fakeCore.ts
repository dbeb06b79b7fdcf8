import type { BackendSettings } from "../src/platform/bridge";
import type { Asset } from "../src/data/types";
import { forgetAnchorRechecks } from "../src/data/catalogue";
import { installBridge, type FakeBridge } from "./harness";

export interface CoreCall {
  cmd: string;
  args: Record<string, unknown>;
}

type Answer = (args: Record<string, unknown>, call: number) => unknown;

type Delay = number | ((args: Record<string, unknown>, call: number) => number);

interface Scripted {
  answer: Answer;
  delay: Delay;
}

// The core as the pages meet it through the bridge: every call is recorded; answers are scripted per command
// (a value, a function of the arguments that may answer later by a promise, a refusal text, a delay fixed or per
// call); an unscripted command is
// refused, so a test sees any call it did not expect. Events reach the page's listeners through `emit`.
export class FakeCore {
  readonly calls: CoreCall[] = [];
  readonly bridge: FakeBridge;
  private readonly scripts = new Map<string, Scripted>();
  private readonly firstParts = new Map<string, unknown>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  private answering = 0;

  constructor(backend: BackendSettings | null) {
    this.bridge = installBridge(backend);
    forgetAnchorRechecks();
    this.bridge.invoke = (cmd, args = {}, onFirstPart) => this.invoke(cmd, args, onFirstPart);
    this.bridge.on = (event, listener) => {
      if (!this.listeners.has(event)) this.listeners.set(event, new Set());
      this.listeners.get(event)?.add(listener);
      return () => this.listeners.get(event)?.delete(listener);
    };
  }

  answer(cmd: string, answer: unknown, delay: Delay = 0): this {
    this.scripts.set(cmd, { answer: typeof answer === "function" ? (answer as Answer) : () => answer, delay });
    return this;
  }

  // A first part the command sends ahead of its answer, to a caller that asks for one.
  sendFirstPart(cmd: string, part: unknown): this {
    this.firstParts.set(cmd, part);
    return this;
  }

  refuse(cmd: string, text: string, delay: Delay = 0): this {
    return this.answer(cmd, () => {
      throw text;
    }, delay);
  }

  emit(event: string, payload: unknown): void {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(payload);
  }

  listening(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  commands(): string[] {
    return this.calls.map((c) => c.cmd);
  }

  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  // Whether every call made so far has had its answer or refusal.
  idle(): boolean {
    return this.answering === 0;
  }

  private async invoke(
    cmd: string,
    args: Record<string, unknown>,
    onFirstPart?: (part: unknown) => void | Promise<void>,
  ): Promise<unknown> {
    this.answering += 1;
    try {
      return await this.answerCall(cmd, args, onFirstPart);
    } finally {
      this.answering -= 1;
    }
  }

  private async answerCall(
    cmd: string,
    args: Record<string, unknown>,
    onFirstPart?: (part: unknown) => void | Promise<void>,
  ): Promise<unknown> {
    // Arguments cross the bridge as JSON, as they do in the window.
    const sent = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    this.calls.push({ cmd, args: sent });
    const script = this.scripts.get(cmd);
    if (script === undefined) throw `no answer scripted for ${cmd}`;
    const call = this.calls.filter((c) => c.cmd === cmd).length;
    // As the window's bridge: the answer waits for what the first part's taker answers.
    const taken =
      onFirstPart !== undefined && this.firstParts.has(cmd)
        ? onFirstPart(JSON.parse(JSON.stringify(this.firstParts.get(cmd))))
        : undefined;
    const delay = typeof script.delay === "function" ? script.delay(sent, call) : script.delay;
    if (delay > 0) await new Promise((resolve) => setTimeout(resolve, delay));
    const answer = JSON.parse(JSON.stringify((await script.answer(sent, call)) ?? null));
    await taken;
    return answer;
  }
}

let counter = 0;

// An asset as the core writes it.
export function makeAsset(overrides: Partial<Asset> = {}): Asset {
  counter += 1;
  return {
    id: `asset-${counter}`,
    collectionId: "col-general",
    archiveId: "arc-welcome",
    filename: `file-${counter}.jpg`,
    byteSize: 1000 + counter,
    mediaKind: "image",
    mimeType: "application/octet-stream",
    sha256: "ab".repeat(32),
    sealedAt: "2026-12-14T10:00:00.000Z",
    sealStatus: "sealed-local",
    anchorReference: null,
    thumbnailDataUrl: null,
    ...overrides,
  };
}

export function txHash(n: number): string {
  return `0x${n.toString(16).padStart(64, "0")}`;
}
