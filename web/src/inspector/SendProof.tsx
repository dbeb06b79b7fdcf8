import { useEffect, useRef, useState } from "react";
import { isDesktop } from "../platform/bridge";
import { copyText } from "../platform/clipboard";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { useDriveError } from "../workspace/useDriveError";

type Copied = "link" | "password" | null;

// Exports a signed proof of the asset and hands over its unlock link and password. The workspace keeps the last
// export of each asset, so one made from the command palette shows here too. `driveOnline` is the flag of the drive its
// Archive is on: a failure that says it is away goes when it comes back.
export function SendProof({ assetId, driveOnline }: { assetId: string | null; driveOnline?: boolean }) {
  const { exports, sendProof } = useWorkspace();
  const [running, setRunning] = useState(false);
  const [hidden, setHidden] = useState(false);
  const [error, setError] = useDriveError(driveOnline);
  const [copied, setCopied] = useState<Copied>(null);
  // What a press of Send proof ends with is brought into view: on a small screen it lies below the fold.
  const [ended, setEnded] = useState(false);
  const block = useRef<HTMLElement>(null);

  useEffect(() => {
    if (!ended) return;
    setEnded(false);
    block.current?.lastElementChild?.scrollIntoView?.({ block: "nearest" });
  }, [ended]);

  if (!isDesktop()) return <p className="inspector-note">Signed proofs come from the desktop app.</p>;

  const result = assetId !== null && !hidden ? exports[assetId] : undefined;

  async function send() {
    if (assetId === null) return;
    setHidden(true);
    setError(null);
    setCopied(null);
    setRunning(true);
    try {
      const answer = await sendProof(assetId);
      if (answer !== null) setHidden(false);
    } catch (failure) {
      setError(errorText(failure, "The proof package could not be saved."));
    } finally {
      setRunning(false);
      setEnded(true);
    }
  }

  async function copy(which: Exclude<Copied, null>, text: string) {
    if (await copyText(text)) setCopied(which);
  }

  return (
    <section className="inspector-send" ref={block}>
      <button type="button" onClick={() => void send()} disabled={running || assetId === null}>
        {running ? "Quorvaneing proof…" : "Send proof"}
      </button>
      {result !== undefined && (
        <div className="inspector-send-result">
          <p>{`Proof saved to ${result.path}. Signed by ${result.ownerAddress}.`}</p>
          {result.link !== "" && (
            <>
              <p className="inspector-send-label">Unlock link. Send it with the file.</p>
              <p className="inspector-secret">{result.link}</p>
            </>
          )}
          <p className="inspector-send-label">Password. Paste this into the Proof Studio. It opens the file.</p>
          <p className="inspector-secret">{result.unlockKey}</p>
          <div className="inspector-send-actions">
            {result.link !== "" && (
              <button type="button" onClick={() => void copy("link", result.link)}>
                {copied === "link" ? "Link copied" : "Copy link"}
              </button>
            )}
            <button type="button" onClick={() => void copy("password", result.unlockKey)}>
              {copied === "password" ? "Password copied" : "Copy password"}
            </button>
          </div>
          {!result.opensInBrowser && (
            <p className="inspector-note">
              This proof is 25 MiB or larger. It opens in the ZizaroduDava Viewer on macOS, not in the browser.
            </p>
          )}
          {result.note !== null && <p className="inspector-note">{result.note}</p>}
        </div>
      )}
      {error !== null && (
        <p className="inspector-alert" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
