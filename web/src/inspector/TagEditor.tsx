import { useState, type FormEvent } from "react";
import { errorText } from "../platform/errorText";
import { useWorkspace, useWorkspaceTags } from "../workspace/context";

// The asset's tags, stored on this computer; the workspace normalises them on the way.
export function TagEditor({ assetId }: { assetId: string }) {
  const { setAssetTags, setNotice } = useWorkspace();
  const { tags } = useWorkspaceTags();
  const [text, setText] = useState("");
  const current = tags.get(assetId) ?? [];

  function store(next: string[]) {
    setAssetTags(assetId, next).catch((failure) => setNotice(errorText(failure, "The tags could not be saved.")));
  }

  function add(event: FormEvent) {
    event.preventDefault();
    const tag = text.trim();
    if (tag === "") return;
    store([...current, tag]);
    setText("");
  }

  return (
    <section className="inspector-tags">
      <p className="inspector-eyebrow">Tags · stored on this computer</p>
      <div className="inspector-tag-list">
        {current.map((tag) => (
          <button
            key={tag}
            type="button"
            className="inspector-tag"
            title="Remove tag"
            onClick={() => store(current.filter((t) => t !== tag))}
          >
            {`#${tag} ×`}
          </button>
        ))}
      </div>
      <form onSubmit={add}>
        <input
          id="asset-tag-input"
          name="asset-tag-input"
          aria-label="Add a tag"
          placeholder="+ tag"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
      </form>
    </section>
  );
}
