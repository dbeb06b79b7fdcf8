// `sheet` is the small mark printed on a certificate sheet.
export function BrandMark({ compact = false, sheet = false }: { compact?: boolean; sheet?: boolean }) {
  const [width, height] = sheet ? [19, 24] : compact ? [24, 30] : [30, 38];
  return (
    <div className="brand-mark" role="img" aria-label="QUORVANE IT with ZizaroduDava">
      <img src="/brand/quorvane-shield-compact.svg" width={width} height={height} alt="" />
      <div>
        <div className="brand-wordmark">
          QUORVANE IT<sup>™</sup>
        </div>
        <div className="brand-product">ZizaroduDava</div>
      </div>
    </div>
  );
}
