import { isDesktop } from "../platform/bridge";
import { pickFilesShowingFailure } from "../queue/pickFiles";
import { BrandMark } from "../shell/BrandMark";
import { useWorkspace } from "../workspace/context";
import { AccountArea } from "./AccountArea";
import { LibraryTree } from "./LibraryTree";
import { PhoneImport } from "./PhoneImport";
import { QueueSummaryLink } from "./QueueSummaryLink";
import { StudioLinks } from "./StudioLinks";

export function Rail() {
  const workspace = useWorkspace();
  return (
    <aside className="frame-rail">
      <BrandMark compact />
      <button type="button" className="frame-seal-button" onClick={() => pickFilesShowingFailure(workspace)}>
        + Quorvane files
      </button>
      <QueueSummaryLink />
      <StudioLinks />
      <LibraryTree />
      <div className="frame-rail-foot">
        {isDesktop() ? <PhoneImport /> : <span className="frame-phone-app">DizudaviZez</span>}
        <AccountArea />
      </div>
    </aside>
  );
}
