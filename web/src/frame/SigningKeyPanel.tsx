import { useEffect, useRef, useState } from "react";
import { registerDevice } from "../backend/device";
import { onSigningKeyUsed, replaceSigningKey, signingKeyStatus } from "../data/keys";
import { errorText } from "../platform/errorText";
import { KEY_NOT_REPLACED, KEY_REPLACED, KEY_STATUS_UNAVAILABLE, keyLine, showsAKey, type KeyState } from "./signingKey";
import { useOnce } from "./useOnce";

interface Message {
  text: string;
  failed: boolean;
}

export function SigningKeyPanel() {
  const [key, setKey] = useState<KeyState>({ read: false });
  const [replacing, setReplacing] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);
  const shown = useRef(key);
  useEffect(() => {
    shown.current = key;
  }, [key]);
  useOnce(signingKeyStatus, (answer) => setKey({ read: true, answer }));
  // A key, once there, changes only by a replacement here: the status is read again only while it shows none.
  useEffect(
    () =>
      onSigningKeyUsed(() => {
        if (!showsAKey(shown.current)) void signingKeyStatus().then((answer) => setKey({ read: true, answer }));
      }),
    [],
  );

  async function replace() {
    setReplacing(true);
    setMessage(null);
    const replaced = await replaceSigningKey();
    setReplacing(false);
    if (!replaced.ok) {
      setMessage({ text: errorText(replaced.error, KEY_NOT_REPLACED), failed: true });
      return;
    }
    // Declined in the confirmation: the key and its line stay as they are.
    if (replaced.value === null) return;
    const { address, store } = replaced.value;
    setKey({ read: true, answer: { ok: true, value: { address, store } } });
    setMessage({ text: KEY_REPLACED, failed: false });
    void registerDevice();
  }

  return (
    <section className="frame-key" aria-label="Signing key">
      <div className="frame-key-title">Signing key</div>
      {key.read && key.answer.ok && <div className="frame-key-line">{keyLine(key.answer.value)}</div>}
      {key.read && !key.answer.ok && (
        <>
          <div className="frame-key-line">{KEY_STATUS_UNAVAILABLE}</div>
          {key.answer.error.trim() !== "" && (
            <div className="frame-key-status" role="status">
              {key.answer.error}
            </div>
          )}
        </>
      )}
      <button type="button" className="frame-key-replace" disabled={replacing} onClick={() => void replace()}>
        {replacing ? "Replacing…" : "Replace lost or exposed key"}
      </button>
      {message !== null && (
        <div className="frame-key-message" role={message.failed ? "alert" : "status"}>
          {message.text}
        </div>
      )}
    </section>
  );
}
